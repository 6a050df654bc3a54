// Where the printer bytes of a job go. The user chooses once, with the
// option "--printer=DEST" or the environment variable VELMORA_PRINTER:
//
//   pdf:FILE      the vector PDF (vector_pdf.h): formulas and drawings as
//                 text in their faces and as paths, on the printer's page
//   pdf-exact:FILE  the printer's page dot for dot through the virtual
//                 printer into one PDF
//   png:PREFIX    through the virtual printer into PREFIX-001.png, ...
//   raw:FILE      the raw stream into that file, whatever its name
//   PATH          a path ending in ".pdf" or ".png" (any case) stands for
//                 pdf:PATH (the vector PDF) or png:PATH; any other path is the raw stream
//                 into that file (each job starts it anew); a character
//                 device or a pipe (for example /dev/usb/lp0) is written as
//                 a printer port that gives up after 30 seconds without
//                 progress
//   |COMMAND      the raw stream piped into a command (a spooler's raw
//                 queue, say); a command that fails ends the job with an error
//   (nothing)     the vector PDF beside the document: its name with ".pdf", or
//                 "velmora.pdf" for a job without a document name
//
// The prefixes may be written in any case ("PDF:x.pdf"); any other word
// before a ":" ("xyz:out") is an error.
//
// No destination ever writes over the document it prints: the default
// PDF of "notes.pdf" is "notes.pdf.pdf", and a destination that names the
// document fails the job with a message.
//
// The virtual printer prints with the job's printer family and paper
// (paper "not given" goes on B5). Only the user's option and environment
// name a destination: nothing read from a document ever does, so a
// document cannot make the program run a command.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/prn_family.h"
#include "platform/printer_port.h"

namespace vm {

inline constexpr const char* kPrinterOption = "--printer=";
inline constexpr const char* kPrinterEnv = "VELMORA_PRINTER";

enum class PrinterDestKind : uint8_t {
  kDefault,  // the vector PDF beside the document
  kPath,     // a file, or a device when the path names one
  kCommand,  // |command
  kPdf,      // pdf:FILE, the vector PDF (empty FILE: beside the document)
  kPdfExact, // pdf-exact:FILE, the printer's dots (empty FILE: beside the document)
  kPng,      // png:PREFIX (empty PREFIX: beside the document)
};

struct PrinterDestination {
  PrinterDestKind kind = PrinterDestKind::kDefault;
  std::string target;  // path, command, PDF file or PNG prefix (host form)
};

// What a job tells the destination about itself.
struct PrinterJobInfo {
  PrnFamily family = kPrnVP;
  PaperCode paper = kPaperNone;
  // Host path of the document; empty for a job without a document name.
  std::string documentHostPath;
  // The job's proportional width table when it has one (else the virtual
  // printer reads "EWIDTH.DAT" of the home directory itself).
  bool haveWidths = false;
  std::array<uint8_t, 94> widths{};
  // How long a printer device or command may take no byte before the job
  // ends with an error.
  int stallMs = DevicePrinterPort::kDefaultStallMs;
};

// Takes every "--printer=DEST" out of the arguments, so that the program's
// own command line never sees it, and returns the last one's DEST; without
// one, envValue (the value of VELMORA_PRINTER, may be null); else "".
std::string TakePrinterOption(std::vector<std::string>& args, const char* envValue);
// The same on main's arguments (argv[0] stays; argc shrinks).
std::string TakePrinterOption(int& argc, char** argv, const char* envValue);

// Reads a DEST text. False, with a message, for "|" without a command,
// "raw:" without a file and an unknown prefix.
bool ParsePrinterDestination(std::string_view text, PrinterDestination& dest, std::string& error);

// The default outputs beside a document: "dir/NAME.SRC" gives "dir/NAME.pdf"
// and the PNG prefix "dir/NAME"; no document gives "velmora.pdf", "velmora".
// A document named ".pdf" itself keeps its whole name: "notes.pdf" prints
// to "notes.pdf.pdf".
std::string DefaultPdfPath(const std::string& documentHostPath);
std::string DefaultPngPrefix(const std::string& documentHostPath);

// Why the destination would write over the job's document (a printer
// file, PDF or PNG page of the document's name); empty when it would not.
std::string OutputIsTheDocument(const PrinterDestination& dest, const PrinterJobInfo& job);

// Opens the sink for one job. Never null: a sink that could not be opened
// is returned failed, with its error text; so is a destination that would
// write over the document (OutputIsTheDocument).
std::unique_ptr<PrinterPort> OpenPrinterJob(const PrinterDestination& dest, const PrinterJobInfo& job);

// A path that names a character device or a FIFO: a printer port (or a
// program reading one), not a file a job truncates.
bool IsPrinterDevice(const std::string& hostPath);

// A short description of where a job's output goes ("PDF velmora.pdf",
// "printer /dev/usb/lp0", ...) for the job's messages.
std::string DescribeDestination(const PrinterDestination& dest, const PrinterJobInfo& job);

}  // namespace vm
