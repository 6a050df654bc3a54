// The command line of velmora as users type it on the host. GNU-style options
// are taken out first (util/options.h); the document argument is then a host
// path that may carry the program's own option tail:
//   velmora docs/paper.src        the file docs/paper.src
//   velmora docs/paper.src/AP     the file, and the option tail "AP"
//   velmora ~/paper.src           "~" is $HOME
// The longest prefix (cut at a "/") that exists as a file is the document;
// for a file that does not exist yet, the longest existing directory prefix
// is kept and the name ends at the next "/". The document then reaches the
// rest of the program as the system's own text, "docs\paper.src/AP".
#pragma once
#include <string>
#include <vector>

#include "platform/locale_out.h"
#include "util/options.h"

namespace vm {

struct DocumentArg {
  std::string hostFile;    // host path (UTF-8) of the document, "~" expanded
  bool exists = false;     // hostFile is an existing file
  bool hasTail = false;    // an option tail followed the file ("/AP")
  std::string tail;        // the tail without its "/", in Shift-JIS
  std::string systemName;  // the document as a system text (Shift-JIS, "\" between directories)
  std::string systemArg;   // systemName, then "/" and the tail when there is one
};

// Reads one document argument. home is $HOME (for "~"). An argument that
// begins with "/" and whose first component does not exist on the host
// (such as "/C" or "/T4") is not a path: it is passed on unchanged as
// systemArg. False with a message when the argument has no Shift-JIS form.
bool ReadDocumentArg(const std::string& arg, const std::string& home, const LocaleEncoding& enc,
                     DocumentArg& out, std::string& error);

struct VelmoraCommandLine {
  GnuOptions options;
  // The arguments as the program's own rules see them (Shift-JIS): the first
  // is the document argument's systemArg, the others are converted as typed.
  std::vector<std::string> systemArgs;
  DocumentArg document;  // filled when there is at least one argument
};

// Options first, then the arguments (not read at all after --help or
// --version). Unknown "--" options stay in options.extra for later claims
// (see UnclaimedOptionError).
bool ReadVelmoraCommandLine(const std::vector<std::string>& args, const std::string& home,
                            const LocaleEncoding& enc, VelmoraCommandLine& out, std::string& error);

}  // namespace vm
