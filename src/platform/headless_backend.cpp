#include "platform/headless_backend.h"

#include <cstdio>

#include "util/visible_text.h"

namespace vm {

void FileDumpWriter::WriteDump(const std::string& text) {
  if (f_ == nullptr) return;
  if (count_++ > 0) std::fputs(kDumpSeparator.c_str(), f_);
  std::fwrite(text.data(), 1, text.size(), f_);
  std::fflush(f_);
}

HeadlessBackend::HeadlessBackend(std::vector<ScriptItem> script, DumpWriter* dumps, ExhaustedHandler on_exhausted)
    : script_(std::move(script)), dumps_(dumps), on_exhausted_(std::move(on_exhausted)) {
  if (!on_exhausted_) on_exhausted_ = [](HeadlessBackend&) {};
  own_shots_.Attach(nullptr, &screen_, nullptr);
}

void HeadlessBackend::AttachScreen(const ShownGraphics*, CharPatternSource*, ScreenShots* shots) {
  shots_ = shots != nullptr ? shots : &own_shots_;
}

void HeadlessBackend::Shot() {
  std::string error;
  if (!shots_->Take(true, &error)) {
    std::fprintf(stderr, "screenshot: %s\n", VisibleUtf8(error).c_str());
    std::fflush(stderr);
  }
}

void HeadlessBackend::Dump() {
  ++dump_count_;
  if (dumps_ != nullptr) dumps_->WriteDump(screen_.DumpText());
}

void HeadlessBackend::Finish() {
  if (finished_) return;
  finished_ = true;
  Dump();
}

void HeadlessBackend::EndOfScript(HeadlessBackend& backend) {
  backend.Finish();
  std::fputs("key script exhausted\n", stderr);
  std::fflush(stderr);
}

void HeadlessBackend::Settle() {
  while (next_ < script_.size() && script_[next_].kind != ScriptItem::Kind::kKey) {
    const ScriptItem& item = script_[next_];
    if (item.kind == ScriptItem::Kind::kDump) Dump();
    if (item.kind == ScriptItem::Kind::kShot) Shot();
    if (item.kind == ScriptItem::Kind::kPointer) pointer_.Report(item.x, item.y, item.buttons);
    ++next_;  // an <IDLE> met while waiting is a poll that found nothing
  }
}

void HeadlessBackend::Exhaust() { on_exhausted_(*this); }

bool HeadlessBackend::Poll(KeyEvent& ev, bool busy) {
  if (next_ < script_.size()) {
    const ScriptItem& item = script_[next_];
    switch (item.kind) {
      case ScriptItem::Kind::kKey:
        ++next_;
        empty_polls_ = 0;
        ev = item.key;
        return true;
      case ScriptItem::Kind::kIdle:
        ++next_;
        empty_polls_ = 0;
        return false;
      case ScriptItem::Kind::kPointer:
        ++next_;
        empty_polls_ = 0;
        pointer_.Report(item.x, item.y, item.buttons);
        return false;
      case ScriptItem::Kind::kDump:
      case ScriptItem::Kind::kShot:
        break;  // wait for the program to settle before dumping
    }
  }
  // A dump is due or the script is over: let the program finish what it is
  // drawing; if it goes on polling without ever waiting, it has settled.
  if (++empty_polls_ >= kSettlePolls) {
    empty_polls_ = 0;
    Settle();
    if (next_ >= script_.size() && !busy) {
      Exhaust();
      ev = KeyEvent{0x1B, 0};  // the handler let the run go on: unwind with ESC
      return true;
    }
  }
  return false;
}

KeyEvent HeadlessBackend::WaitKey() {
  empty_polls_ = 0;
  Settle();
  if (next_ >= script_.size()) {
    Exhaust();
    return KeyEvent{0x1B, 0};
  }
  return script_[next_++].key;
}

}  // namespace vm
