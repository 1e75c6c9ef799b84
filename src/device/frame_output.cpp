// Sending frames without blocking. A frame is made from the model only when the output
// can take bytes, so that a model replaced meanwhile is never drawn at all.
#include "device/frame_output.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/descriptors.h"
#include "platform/wait.h"

namespace vrx {

void FrameOutput::Show(const Screen& screen, std::size_t budget) {
  NoteWaiting();
  model_ = screen;
  modelWaiting_ = true;
  Send(budget);
}

void FrameOutput::DrawNewest() {
  if (!modelWaiting_ || lost_) return;
  NoteWaiting();
  Add(NextFrame(Presenter::Whole));
}

std::string FrameOutput::NextFrame(std::size_t most) {
  std::string frame = presenter_.Frame(model_, most);
  modelWaiting_ = presenter_.Cut();
  if (encode_) frame = encode_(frame);
  if (follow_ && !frame.empty()) frame += follow_(frame.size());
  return frame;
}

void FrameOutput::Append(std::string_view bytes) {
  if (lost_) return;
  NoteWaiting();
  Add(bytes);
}

void FrameOutput::Add(std::string_view bytes) {
  if (bytes.empty()) return;
  pending_ += bytes;
  pieces_.push_back(bytes.size());
}

void FrameOutput::Taken(std::size_t count) {
  pending_.erase(0, count);
  while (count > 0 && !pieces_.empty()) {
    std::size_t part = std::min(count, pieces_.front());
    pieces_.front() -= part;
    count -= part;
    begun_ = pieces_.front() > 0;
    if (!begun_) pieces_.pop_front();
  }
}

void FrameOutput::DiscardUnbegun() {
  modelWaiting_ = false;
  if (!begun_) return DiscardAll();
  pending_.resize(pieces_.front());
  pieces_.resize(1);
}

void FrameOutput::DiscardAll() {
  blocked_ = false;
  modelWaiting_ = false;
  pending_.clear();
  pieces_.clear();
  begun_ = false;
}

// A wait begins when bytes come to an output that had none waiting.
void FrameOutput::NoteWaiting() {
  if (!WantsWrite()) progress_ = Clock::now();
}

std::size_t FrameOutput::Send(std::size_t budget) {
  std::size_t sent = 0;
  while (sent < budget && !lost_) {
    if (pending_.empty() && modelWaiting_ && !(hold_ && hold_()))
      Add(NextFrame(room_ ? room_() : Presenter::Whole));
    if (pending_.empty()) break;
    std::size_t length = std::min(pending_.size(), budget - sent);
    long written = WriteSome(fd_, pending_.data(), length, socket_);
    if (written < 0 && errno == EINTR) continue;
    blocked_ = written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    if (blocked_) break;
    if (written <= 0) {
      lost_ = true;  // the far end is gone; its hang-up ends the run
      DiscardAll();
      break;
    }
    Taken(static_cast<std::size_t>(written));
    sent += static_cast<std::size_t>(written);
    progress_ = Clock::now();
  }
  return sent;
}

std::optional<FrameOutput::Clock::time_point> FrameOutput::WaitingSince() const {
  if (!WantsWrite()) return std::nullopt;
  return progress_;
}

bool FrameOutput::Stalled(Clock::time_point now) const {
  std::optional<Clock::time_point> since = WaitingSince();
  return since && now - *since >= OutputStallLimit;
}

void FrameOutput::Drain(std::chrono::milliseconds quiet) {
  Watched output;
  output.output = fd_;
  output.send = true;
  for (Send(); WantsWrite(); Send()) {
    Clock::time_point end = Clock::now() + quiet;
    try {
      Woken woken;
      // A signal cuts the wait short; the quiet time still runs to its end.
      while (!(woken = WaitFor(output, end, "sending the rest")).Any() && Clock::now() < end) {
      }
      if (!woken.Any()) return;  // no progress for that long: leave the rest
    } catch (const std::system_error&) {
      return;
    }
  }
}

}  // namespace vrx
