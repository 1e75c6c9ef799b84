// A caller on the loopback, for the door tests and benchmarks: it listens on 127.0.0.1
// itself, connects to itself and starts the program on the accepted socket, as inetd
// does (fd 0 and 1) or as a board does (the socket inherited, its number in DOOR32.SYS).
// The caller's side speaks telnet as a BBS terminal program does, turns the CP437 bytes
// it gets into glyphs for the test terminal emulator and keeps every byte with its time.
// A board that bridges the caller itself hands the program a pty made with forkpty, in
// the cooked mode forkpty leaves, or a pair of pipes: the caller's side then holds the
// pty's master or the pipes' far ends, and the bytes go as they are, without telnet.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/keys.h"
#include "e2e/board_and_caller.h"
#include "support/terminal_emulator.h"

namespace vrx::door {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A socket listening on 127.0.0.1 at a port the kernel picks; `address` says where.
inline int ListenOnLoopback(sockaddr_in& address) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on the loopback");
  }
  return listener;
}

// The character set the program speaks on the connection.
enum class Charset { Cp437, Utf8 };

// What joins the caller to the program.
enum class Link {
  Socket,  // a loopback TCP connection, with telnet
  Pty,     // a pty made with forkpty, cooked; the program's standard input and output
  Pipes,   // a pipe each way as standard input and output
};

// How the program is started on the connection.
struct DoorStart {
  std::filesystem::path program = VRXAPP_BINARY;
  std::vector<std::string> arguments;  // after the program's name, e.g. {"--telnet"}
  std::filesystem::path directory;     // the working directory of the program
  std::filesystem::path stderrPath;    // where its standard error goes
  // Standard error is the caller's connection too (fd 0 there), as inetd hands it over.
  bool stderrIsConnection = false;
  // Where the caller's window is reported from (NAWS), or none: the caller's side then
  // refuses NAWS.
  std::optional<std::pair<int, int>> window = std::make_pair(80, 25);
  Charset charset = Charset::Cp437;
  // The socket is handed over on this descriptor instead of fd 0 and 1, with
  // /dev/null as standard input and output (a board's door); -1: fd 0 and 1.
  int inheritedDescriptor = -1;
  // Words put before the program (valgrind, say).
  std::vector<std::string> wrapper;
  // A receive buffer this small on the caller's side (0: the system's), so that a slow
  // reader holds the program back as a slow line would.
  int receiveBuffer = 0;
  // On a pty, `window` is its size (none: 0×0, as forkpty leaves it without one).
  Link link = Link::Socket;
  // Set in the program's environment ("NAME=value"), or taken out of it ("NAME").
  std::vector<std::string> environment;
  // The board keeps its own copy of the inherited socket, as a board does that takes the
  // caller back after the door: BoardSocket() is that copy.
  bool boardKeepsSocket = false;
  // The program connects to the caller instead (a board's one-off server on the
  // loopback): "{srvPort}" in the arguments is that server's port, and standard input
  // and output are /dev/null.
  bool connectBack = false;
  // A port on 127.0.0.1 where a super-server starts the program for each caller: the
  // caller connects there instead, and the program is not the test's child (0: it is).
  int serverPort = 0;
  // A relay between the caller and the program's socket (socat, say), started with these
  // words: "{listen}" is the loopback port it listens on for the caller, "{port}" the
  // one it connects to for the program. None: the caller connects to the program's.
  std::vector<std::string> relay;
  // The caller answers the program's timing marks, this long after it has read them.
  bool answersMarks = true;
  milliseconds markAnswerDelay{0};
};

struct DoorExit {
  bool exited = false;
  int status = -1;  // the exit status, or 128 + signal
  rusage usage{};
};

// One caller and the program serving it.
class DoorCall {
 public:
  explicit DoorCall(DoorStart start)
      : start_(std::move(start)),
        telnet_(start_.window),
        rows_(start_.window ? start_.window->second : 25),
        columns_(start_.window ? start_.window->first : 80),
        terminal_(std::make_unique<testing::TerminalEmulator>(
            testing::Strictness::LikeXterm, ColorMode::AnsiBbs, true, rows_, columns_)) {
    if (!start_.answersMarks) telnet_.IgnoreMarks();
    if (start_.serverPort > 0) {
      Dial();
    } else {
      Spawn();
    }
  }

  ~DoorCall() {
    if (fd_ >= 0) close(fd_);
    if (writeFd_ >= 0 && writeFd_ != fd_) close(writeFd_);
    if (slave_ >= 0) close(slave_);
    if (board_ >= 0) close(board_);
    if (relay_ > 0) {
      kill(relay_, SIGTERM);
      waitpid(relay_, nullptr, 0);
    }
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  DoorCall(const DoorCall&) = delete;
  DoorCall& operator=(const DoorCall&) = delete;

  std::string Stderr() const {
    std::ifstream in(start_.stderrPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void Send(std::string_view bytes) {
    sent_ += bytes.size();
    while (!bytes.empty() && writeFd_ >= 0) {
      ssize_t sent = start_.link == Link::Socket
                         ? send(writeFd_, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                         : write(writeFd_, bytes.data(), bytes.size());
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
  }
  void SendKeys(const std::vector<Key>& keys, EnterBytes enter = EnterBytes::CrNul) {
    std::string bytes;
    for (const Key& key : keys) bytes += CallerBytes(key, enter, Telnet());
    Send(bytes);
  }
  // A new window size, reported as NAWS; the emulator takes the new size, its contents
  // unknown.
  void Resize(int columns, int rows) {
    if (start_.link == Link::Pty) {
      winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
      ioctl(fd_, TIOCSWINSZ, &size);  // the program's foreground gets SIGWINCH
    } else {
      Send(telnet_.Resize(columns, rows));
    }
    rows_ = rows, columns_ = columns;
    terminal_ = std::make_unique<testing::TerminalEmulator>(
        testing::Strictness::LikeXterm, ColorMode::AnsiBbs, true, rows, columns);
  }

  // Hangs up: the connection closed (a reset when `reset`, as a dropped line gives).
  void HangUp(bool reset = false) {
    if (fd_ < 0) return;
    if (writeFd_ != fd_) close(writeFd_);
    writeFd_ = -1;
    if (reset && start_.link == Link::Socket) {
      linger abort{1, 0};
      setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    close(fd_);
    fd_ = -1;
    if (start_.link == Link::Socket) writeFd_ = -1;
  }

  // The board's own copy of the caller's socket (boardKeepsSocket), or -1.
  int BoardSocket() const { return board_; }
  // One byte as TCP urgent data, as telnet's Synch sends its Data Mark.
  void SendUrgent(char byte) { send(fd_, &byte, 1, MSG_OOB | MSG_NOSIGNAL); }
  // The caller sends no more but goes on reading, as a script that has sent it all.
  void ShutSending() { shutdown(fd_, SHUT_WR); }

  // The pty's settings as the program's side sees them (a pty link only), as they were
  // when it was made, and as they are now.
  const termios& PtySettingsAtStart() const { return ptyAtStart_; }
  termios PtySettings() const {
    termios now{};
    if (tcgetattr(slave_, &now) != 0) throw std::runtime_error("cannot read the pty's settings");
    return now;
  }

  // Reads what has arrived within `timeout` (at most `most` bytes); false once the
  // program has closed the connection.
  bool Pump(milliseconds timeout, std::size_t most = 65536) {
    if (fd_ < 0 || closed_) return false;
    SendDueAnswers();
    if (!lateAnswers_.empty()) {
      auto due = std::chrono::ceil<milliseconds>(lateAnswers_.front().first - Clock::now());
      timeout = std::clamp(due, milliseconds(0), timeout);
    }
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) return SendDueAnswers(), true;
    std::string bytes(most, '\0');
    ssize_t got = read(fd_, bytes.data(), bytes.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (got <= 0) return !(closed_ = true);
    bytes.resize(static_cast<std::size_t>(got));
    Take(bytes);
    return true;
  }

  // Reads until `done` holds after some read, or `timeout` has passed; whether it held.
  bool PumpUntil(const std::function<bool()>& done, milliseconds timeout = milliseconds(10000)) {
    auto end = Clock::now() + timeout;
    while (!done()) {
      auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
      if (left.count() <= 0 || !Pump(std::min(left, milliseconds(50)))) return done();
    }
    return true;
  }

  // Reads until nothing came for `quiet` (or the connection closed, or `limit` passed).
  void PumpUntilQuiet(milliseconds quiet, milliseconds limit = milliseconds(10000)) {
    auto end = Clock::now() + limit;
    while (Clock::now() < end && !closed_) {
      std::size_t before = received_;
      Pump(quiet);
      if (received_ == before) return;
    }
  }

  bool Closed() const { return closed_; }
  // Sends the program a signal, as a board or the system would.
  void Signal(int signal) const { kill(pid_, signal); }

  // Waits for the program to end, reading what it still sends.
  // Under a super-server the end is the connection closed; the status is not known.
  DoorExit WaitForExit(milliseconds timeout = milliseconds(15000)) {
    DoorExit result;
    auto end = Clock::now() + timeout;
    if (pid_ < 0) {
      PumpUntil([&] { return closed_; }, timeout);
      result.exited = closed_;
      return result;
    }
    while (!reaped_) {
      int status = 0;
      pid_t done = wait4(pid_, &status, WNOHANG, &usage_);
      if (done == pid_) {
        reaped_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (Clock::now() > end) return result;
      if (fd_ < 0 || closed_ || !Pump(milliseconds(20))) usleep(10000);
    }
    // What it sent last, up to the end of the connection.
    if (fd_ >= 0 && !closed_) PumpUntilQuiet(milliseconds(200), milliseconds(5000));
    result.exited = true;
    result.status = status_;
    result.usage = usage_;
    return result;
  }

  // The data the program sent (telnet removed), as it came: CP437 or UTF-8.
  const std::string& Data() const { return data_; }
  std::size_t BytesReceived() const { return received_; }
  // What the caller sent: keys, option answers and the answers to the marks.
  std::size_t BytesSent() const { return sent_; }
  std::size_t MarksRequested() const { return telnet_.MarksRequested(); }
  // Each read: when it came and the bytes received up to and with it.
  const std::vector<std::pair<Clock::time_point, std::size_t>>& Reads() const { return reads_; }
  const std::vector<std::string>& Negotiations() const { return telnet_.Negotiations(); }

  // What the caller's terminal shows, and why it refused the program's output if it did.
  const testing::TerminalEmulator& Terminal() const { return *terminal_; }
  const std::string& TerminalFault() const { return fault_; }
  // The glyphs of one row of the caller's screen, as UTF-8.
  std::string RowText(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column)
      AppendUtf8(text, terminal_->At(row, column).glyph);
    return text;
  }
  // Whether some row of the caller's screen holds the text.
  bool ScreenHolds(std::string_view text) const {
    for (int row = 1; row <= rows_; ++row) {
      if (RowText(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The program's peak resident memory so far in kB (VmHWM), 0 once it has ended. The
  // rusage of its end would count the test's own pages too, which it held before exec.
  long PeakResidentKb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
  }
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

 private:
  // The caller's side speaks telnet only on a socket.
  bool Telnet() const { return start_.link == Link::Socket; }

  // Everything the child needs is made before the fork: it only moves descriptors.
  struct ChildPlan {
    std::vector<std::string> words;
    std::vector<char*> argv;
    std::string directory;
    std::string stderrPath;
  };

  // `port`, where given, takes the place of "{srvPort}" in the arguments.
  ChildPlan Plan(const std::string& port = "") {
    ChildPlan plan;
    plan.words = start_.wrapper;
    plan.words.push_back(start_.program.string());
    for (std::string word : start_.arguments) {
      for (std::size_t at; !port.empty() && (at = word.find("{srvPort}")) != std::string::npos;) {
        word.replace(at, 9, port);
      }
      plan.words.push_back(word);
    }
    for (std::string& word : plan.words) plan.argv.push_back(word.data());
    plan.argv.push_back(nullptr);
    plan.directory = start_.directory.string();
    plan.stderrPath = start_.stderrPath.string();
    return plan;
  }

  // In the child: standard error, the working directory and the environment, then the
  // program. Never returns.
  [[noreturn]] void Exec(ChildPlan& plan) {
    int err = open(plan.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    if (err < 0 || chdir(plan.directory.c_str()) != 0) _exit(126);
    dup2(err, 2);
    if (start_.stderrIsConnection) dup2(STDIN_FILENO, 2);
    for (std::string& entry : start_.environment) {
      if (entry.find('=') == std::string::npos) {
        unsetenv(entry.c_str());
      } else {
        putenv(entry.data());
      }
    }
    execvp(plan.argv[0], plan.argv.data());
    _exit(127);
  }

  void Dial() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(start_.serverPort));
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(start_.serverPort));
    }
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    writeFd_ = fd_;
  }

  void Spawn() {
    if (start_.link == Link::Pty) return SpawnOnPty();
    if (start_.link == Link::Pipes) return SpawnOnPipes();
    sockaddr_in address{};
    int listener = ListenOnLoopback(address);
    if (start_.receiveBuffer > 0) {  // a connection accepted takes the listener's
      setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &start_.receiveBuffer,
                 sizeof start_.receiveBuffer);
    }
    if (start_.connectBack) return SpawnConnectingBack(listener, address);
    socklen_t length = sizeof address;
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (start_.receiveBuffer > 0) {
      setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &start_.receiveBuffer, sizeof start_.receiveBuffer);
    }
    if (!start_.relay.empty()) StartRelay(address);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0) {
      throw std::runtime_error("cannot connect on the loopback");
    }
    int accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    if (accepted < 0) throw std::runtime_error("cannot accept on the loopback");
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    ChildPlan plan = Plan();
    int inherited = start_.inheritedDescriptor;

    // The descriptor `from` as `to` in the program: dup2 onto itself would keep the
    // close-on-exec flag, so that case clears it instead.
    auto Hand = [](int from, int to) {
      if (from == to) return fcntl(to, F_SETFD, 0);
      return dup2(from, to);
    };
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("cannot fork");
    if (pid_ == 0) {
      if (inherited >= 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0), dup2(null, 1), Hand(accepted, inherited);
      } else {
        Hand(accepted, 0), Hand(accepted, 1);
      }
      Exec(plan);
    }
    if (start_.boardKeepsSocket) {
      board_ = accepted;
    } else {
      close(accepted);
    }
    writeFd_ = fd_;
  }

  // The relay, listening on a port of its own for the caller and passing the connection
  // on to `address`, which from then on is the relay's.
  void StartRelay(sockaddr_in& address) {
    sockaddr_in free{};
    close(ListenOnLoopback(free));  // a port nobody listens on now
    std::string listen = std::to_string(ntohs(free.sin_port));
    std::string port = std::to_string(ntohs(address.sin_port));
    std::vector<std::string> words = start_.relay;
    std::vector<char*> argv;
    for (std::string& word : words) {
      for (auto [from, to] :
           {std::pair<std::string, std::string>{"{listen}", listen}, {"{port}", port}}) {
        for (std::size_t at; (at = word.find(from)) != std::string::npos;)
          word.replace(at, from.size(), to);
      }
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    relay_ = fork();
    if (relay_ < 0) throw std::runtime_error("cannot fork");
    if (relay_ == 0) {
      execvp(argv[0], argv.data());
      _exit(127);
    }
    address.sin_port = free.sin_port;
    // Until it listens: the port can be bound no more (a connection to try it would be
    // the one it relays).
    for (int tries = 0; tries < 500; ++tries) {
      int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      bool taken = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0;
      close(probe);
      if (taken) return;
      usleep(10000);
    }
    throw std::runtime_error("the relay never listened");
  }

  // The program started with the server's port in its arguments; the caller is the
  // connection it makes (none when it makes none in time).
  void SpawnConnectingBack(int listener, const sockaddr_in& address) {
    std::string port = std::to_string(ntohs(address.sin_port));
    ChildPlan plan = Plan(port);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("cannot fork");
    if (pid_ == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0), dup2(null, 1);
      Exec(plan);
    }
    pollfd waiting{listener, POLLIN, 0};
    if (poll(&waiting, 1, 30000) == 1) fd_ = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    if (fd_ < 0) return;
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    writeFd_ = fd_;
  }

  // As a board that bridges the caller does: forkpty, the program on the pty's slave as
  // its controlling terminal, cooked. The child waits until the test has read the
  // settings the pty was made with, so that they are the ones before the program.
  void SpawnOnPty() {
    ChildPlan plan = Plan();
    winsize size{};
    if (start_.window) {
      size.ws_row = static_cast<unsigned short>(start_.window->second);
      size.ws_col = static_cast<unsigned short>(start_.window->first);
    }
    int go[2];
    if (pipe2(go, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    pid_ = forkpty(&fd_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("cannot forkpty");
    if (pid_ == 0) {
      char byte = 0;
      close(go[1]);
      if (read(go[0], &byte, 1) != 1) _exit(125);
      Exec(plan);
    }
    close(go[0]);
    fcntl(fd_, F_SETFD, FD_CLOEXEC);
    slave_ = open(ptsname(fd_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0 || tcgetattr(slave_, &ptyAtStart_) != 0) {
      throw std::runtime_error("cannot open the pty's slave");
    }
    [[maybe_unused]] ssize_t ignored = write(go[1], "g", 1);
    close(go[1]);
    writeFd_ = fd_;
  }

  // As a board that passes the caller's bytes through pipes.
  void SpawnOnPipes() {
    ChildPlan plan = Plan();
    int toProgram[2];
    int fromProgram[2];
    if (pipe2(toProgram, O_CLOEXEC) != 0 || pipe2(fromProgram, O_CLOEXEC) != 0) {
      throw std::runtime_error("cannot make the pipes");
    }
    signal(SIGPIPE, SIG_IGN);  // a program gone shows as EPIPE on the caller's writes
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("cannot fork");
    if (pid_ == 0) {
      dup2(toProgram[0], 0), dup2(fromProgram[1], 1);
      Exec(plan);
    }
    close(toProgram[0]), close(fromProgram[1]);
    fd_ = fromProgram[0];
    writeFd_ = toProgram[1];
  }

  void Take(const std::string& bytes) {
    received_ += bytes.size();
    reads_.emplace_back(Clock::now(), received_);
    std::string data, replies, markAnswers;
    bool late = start_.markAnswerDelay > milliseconds(0);
    if (Telnet()) {
      telnet_.Feed(bytes, data, replies, late ? &markAnswers : nullptr);
    } else {
      data = bytes;
    }
    if (!replies.empty()) Send(replies);
    if (!markAnswers.empty())
      lateAnswers_.emplace_back(Clock::now() + start_.markAnswerDelay, markAnswers);
    data_ += data;
    pending_ += start_.charset == Charset::Cp437 ? testing::Cp437AsUtf8(data) : data;
    FeedTerminal();
  }

  void SendDueAnswers() {
    while (!lateAnswers_.empty() && lateAnswers_.front().first <= Clock::now()) {
      Send(lateAnswers_.front().second);
      lateAnswers_.pop_front();
    }
  }

  // The emulator takes whole sequences and glyphs; a piece cut off at the end of a read
  // waits for the rest.
  void FeedTerminal() {
    std::size_t complete = CompletePrefix(pending_);
    if (complete == 0) return;
    std::string fault = terminal_->Feed(std::string_view(pending_).substr(0, complete));
    if (fault_.empty()) fault_ = fault;
    pending_.erase(0, complete);
  }

  static std::size_t CompletePrefix(const std::string& text) {
    std::size_t escape = text.rfind('\x1b');
    std::size_t end = text.size();
    if (escape != std::string::npos) {
      bool open = escape + 1 == text.size() ||
                  (text[escape + 1] == '[' && testing::CsiFinal(text, escape + 2) == text.size());
      if (open) end = escape;
    }
    // A UTF-8 glyph cut off at the end.
    for (std::size_t back = 1; back <= 3 && back <= end; ++back) {
      auto b = static_cast<unsigned char>(text[end - back]);
      if ((b & 0xC0) == 0x80) continue;
      std::string_view head(text.data(), end);
      if (DecodeUtf8(head, end - back).status == Utf8Char::Status::CutOff) end -= back;
      break;
    }
    return end;
  }

  DoorStart start_;
  TelnetCaller telnet_;
  int rows_, columns_;
  std::unique_ptr<testing::TerminalEmulator> terminal_;
  int fd_ = -1;       // what the caller reads: the socket, the pty's master, a pipe
  int writeFd_ = -1;  // what the caller writes: the same, or the other pipe
  int slave_ = -1;    // the pty's slave, kept open to read its settings
  termios ptyAtStart_{};
  int board_ = -1;  // the board's copy of the caller's socket (boardKeepsSocket)
  pid_t relay_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool closed_ = false;
  int status_ = -1;
  rusage usage_{};
  std::size_t received_ = 0;
  std::size_t sent_ = 0;
  std::vector<std::pair<Clock::time_point, std::size_t>> reads_;
  std::deque<std::pair<Clock::time_point, std::string>> lateAnswers_;
  std::string data_;
  std::string pending_;
  std::string fault_;
};

}  // namespace vrx::door
