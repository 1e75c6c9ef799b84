// The way frames reach a far end that may read slowly: the newest screen model wins.
// It keeps the presenter (what the far end shows), the newest model and at most one
// frame's bytes the output has not taken yet, and it never blocks. The local terminal
// and a caller's connection both send through it.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/screen.h"
#include "device/presenter.h"
#include "device/terminal_caps.h"

namespace vrx {

// An output that has taken nothing for this long while bytes waited counts as gone:
// the run ends as on a hang-up.
inline constexpr std::chrono::minutes OutputStallLimit{3};

class FrameOutput {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t Unlimited = std::numeric_limits<std::size_t>::max();

  // fd: a non-blocking descriptor, written to but never closed here.
  FrameOutput(int fd, TerminalCaps caps) : fd_(fd), presenter_(std::move(caps)) {}

  // The screen to show from now on; sent at once as far as the output takes it, and at
  // most `budget` bytes of it. While an older frame is still going out it waits, and a
  // newer model takes its place: what is drawn next is always the difference to the
  // newest.
  void Show(const Screen& screen, std::size_t budget = Unlimited);
  // The frames go through encode on their way out (a telnet connection doubles byte
  // 255); what Append is given goes as it is.
  void EncodeFramesWith(std::string (*encode)(std::string_view)) { encode_ = encode; }
  // Bytes to go behind each frame as it is made, given the frame's size: a mark that asks
  // the far end to say when it has read the frame, or nothing.
  void FollowFramesWith(std::function<std::string(std::size_t)> follow) {
    follow_ = std::move(follow);
  }
  // While `hold` says so, no new frame is made; the rest of the one going out, and what
  // is appended, still go. (The far end has not yet said it read the last frame.)
  void HoldFramesWhile(std::function<bool()> hold) { hold_ = std::move(hold); }
  // The most bytes the next frame may take; a frame that needs more goes in parts, each
  // drawn from what the part before left towards the newest model.
  void CutFramesTo(std::function<std::size_t()> room) { room_ = std::move(room); }
  // The newest model waits for the hold alone: there is nothing else to send.
  bool FrameHeld() const { return pending_.empty() && modelWaiting_ && hold_ && hold_(); }
  // Draws the model no more (a notice stands in its place) until the next Show.
  void Withdraw() { modelWaiting_ = false; }
  // Turns the newest model into bytes now, behind what is pending, so that what the
  // presenter is asked next (the park at the end) starts from it.
  void DrawNewest();
  // Bytes that must arrive whole and in order behind what is pending: mode switches,
  // the size notice, the park. A model still waiting is drawn after them.
  void Append(std::string_view bytes);
  Presenter& GetPresenter() { return presenter_; }

  // Bytes of the frame going out that the output has not taken yet.
  std::size_t PendingBytes() const { return pending_.size(); }
  // Bytes wait to go out: the owner polls the fd for POLLOUT.
  bool WantsWrite() const { return !lost_ && (!pending_.empty() || modelWaiting_); }
  // The fd can take bytes: sends what it takes, at most `budget` bytes (a paced line
  // passes what its rate allows). Returns the number sent.
  std::size_t Send(std::size_t budget = Unlimited);
  // Since when bytes have waited without the output taking any; empty when none wait.
  std::optional<Clock::time_point> WaitingSince() const;
  bool Stalled(Clock::time_point now) const;
  // Sends everything, waiting for the output as long as it goes on taking bytes, but
  // no longer than `quiet` without progress (the end of a run, a suspend).
  void Drain(std::chrono::milliseconds quiet);
  // The output failed (the far end is gone); nothing more is sent.
  bool Lost() const { return lost_; }
  // The last write would have blocked: the output's own queue is full.
  bool Blocked() const { return blocked_; }
  // For an output that has stopped taking bytes, before the last bytes of a run: drops
  // the waiting model and every pending piece not yet begun, and keeps the rest of the
  // one begun, so that what went out ends on a whole frame (or whole appended bytes).
  void DiscardUnbegun();
  // Drops everything pending and the waiting model: what was begun was thrown away
  // further down (a terminal's queue flushed).
  void DiscardAll();

 private:
  void NoteWaiting();
  void Add(std::string_view bytes);
  void Taken(std::size_t count);
  std::string NextFrame(std::size_t most);

  int fd_;
  Presenter presenter_;
  Screen model_;
  bool modelWaiting_ = false;       // model_ differs from what the frames sent so far show
  std::string pending_;             // bytes the output has not taken yet
  std::deque<std::size_t> pieces_;  // the lengths of the frames and appends in pending_
  bool begun_ = false;              // the first of them has partly gone out
  Clock::time_point progress_{};
  bool lost_ = false;
  bool blocked_ = false;
  bool socket_ = true;  // until a send says otherwise
  std::string (*encode_)(std::string_view) = nullptr;
  std::function<std::string(std::size_t)> follow_;
  std::function<bool()> hold_;
  std::function<std::size_t()> room_;
};

}  // namespace vrx
