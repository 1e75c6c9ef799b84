// The door client's longer parts, compiled once for every end-to-end test.
#include "e2e/door_client.h"

#include <algorithm>

namespace vrx::door {

int ListenOnLoopback(sockaddr_in& address) {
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

DoorCall::DoorCall(DoorStart start)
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

DoorCall::~DoorCall() {
  if (errPipe_ >= 0) close(errPipe_);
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

std::string DoorCall::Stderr() const {
  if (errPipe_ >= 0) {
    char bytes[4096];
    for (ssize_t got; (got = read(errPipe_, bytes, sizeof bytes)) > 0;) {
      errPiped_.append(bytes, static_cast<std::size_t>(got));
    }
    return errPiped_;
  }
  std::ifstream in(start_.stderrPath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void DoorCall::Send(std::string_view bytes) {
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

void DoorCall::SendKeys(const std::vector<Key>& keys, EnterBytes enter) {
  std::string bytes;
  for (const Key& key : keys) bytes += CallerBytes(key, enter, Telnet());
  Send(bytes);
}

void DoorCall::Resize(int columns, int rows) {
  if (start_.link == Link::Pty) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    ioctl(fd_, TIOCSWINSZ, &size);  // the program's foreground gets SIGWINCH
  } else {
    Send(telnet_.Resize(columns, rows));
  }
  rows_ = rows, columns_ = columns;
  terminal_ = std::make_unique<testing::TerminalEmulator>(testing::Strictness::LikeXterm,
                                                          ColorMode::AnsiBbs, true, rows, columns);
}

void DoorCall::HangUp(bool reset) {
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

termios DoorCall::PtySettings() const {
  termios now{};
  if (tcgetattr(slave_, &now) != 0) throw std::runtime_error("cannot read the pty's settings");
  return now;
}

bool DoorCall::Pump(milliseconds timeout, std::size_t most) {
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
  if (got < 0 && errno == ECONNRESET) reset_ = true;
  if (got <= 0) {
    // As a terminal program does at the end of the connection: it sends no more.
    if (start_.link == Link::Socket) shutdown(fd_, SHUT_WR);
    return !(closed_ = true);
  }
  bytes.resize(static_cast<std::size_t>(got));
  Take(bytes);
  return true;
}

bool DoorCall::PumpUntil(const std::function<bool()>& done, milliseconds timeout) {
  auto end = Clock::now() + timeout;
  while (!done()) {
    auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
    if (left.count() <= 0 || !Pump(std::min(left, milliseconds(50)))) return done();
  }
  return true;
}

void DoorCall::PumpUntilQuiet(milliseconds quiet, milliseconds limit) {
  auto end = Clock::now() + limit;
  while (Clock::now() < end && !closed_) {
    std::size_t before = received_;
    Pump(quiet);
    if (received_ == before) return;
  }
}

DoorExit DoorCall::WaitForExit(milliseconds timeout) {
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

std::string DoorCall::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column)
    AppendUtf8(text, terminal_->At(row, column).glyph);
  return text;
}

bool DoorCall::ScreenHolds(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row) {
    if (RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

long DoorCall::PeakResidentKb() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

auto DoorCall::Plan(const std::string& port) -> ChildPlan {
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

[[noreturn]] void DoorCall::Exec(ChildPlan& plan) {
  int err = errPipeEnd_ >= 0
                ? errPipeEnd_
                : open(plan.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
  if (err < 0 || chdir(plan.directory.c_str()) != 0) _exit(126);
  dup2(err, 2);
  if (start_.stderrIsConnection) dup2(STDOUT_FILENO, 2);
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

void DoorCall::Dial() {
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

void DoorCall::MakeErrorPipe() {
  if (!start_.stderrToPipe) return;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  errPipe_ = ends[0];
  errPipeEnd_ = ends[1];
  fcntl(errPipe_, F_SETFL, O_NONBLOCK);
}

void DoorCall::CloseErrorPipeEnd() {
  if (errPipeEnd_ >= 0) close(errPipeEnd_);
  errPipeEnd_ = -1;
}

int DoorCall::LocalSocketPair() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    throw std::runtime_error("cannot make a socket pair");
  }
  fd_ = ends[0];
  return ends[1];
}

int DoorCall::LoopbackConnection(int listener, const sockaddr_in& address) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (start_.receiveBuffer > 0) {
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &start_.receiveBuffer, sizeof start_.receiveBuffer);
  }
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot connect on the loopback");
  }
  int accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  if (accepted < 0) throw std::runtime_error("cannot accept on the loopback");
  int one = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return accepted;
}

void DoorCall::Spawn() {
  MakeErrorPipe();
  if (start_.link == Link::Pty) return SpawnOnPty();
  if (start_.link == Link::Pipes) return SpawnOnPipes();
  int accepted = -1;
  if (start_.localSocket) {
    accepted = LocalSocketPair();
  } else {
    sockaddr_in address{};
    int listener = ListenOnLoopback(address);
    if (start_.receiveBuffer > 0) {  // a connection accepted takes the listener's
      setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &start_.receiveBuffer,
                 sizeof start_.receiveBuffer);
    }
    if (start_.connectBack) return SpawnConnectingBack(listener, address);
    sockaddr_in caller = address;
    if (!start_.relay.empty()) StartRelay(caller);
    accepted = LoopbackConnection(listener, caller);
  }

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
  CloseErrorPipeEnd();
}

void DoorCall::SpawnConnectingBack(int listener, const sockaddr_in& address) {
  std::string port = std::to_string(ntohs(address.sin_port));
  ChildPlan plan = Plan(port);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("cannot fork");
  if (pid_ == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0), dup2(null, 1);
    Exec(plan);
  }
  CloseErrorPipeEnd();
  pollfd waiting{listener, POLLIN, 0};
  if (poll(&waiting, 1, 30000) == 1) fd_ = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  if (fd_ < 0) return;
  int one = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  writeFd_ = fd_;
}

void DoorCall::SpawnOnPty() {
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
  CloseErrorPipeEnd();
  fcntl(fd_, F_SETFD, FD_CLOEXEC);
  slave_ = open(ptsname(fd_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ >= 0 && start_.rawPty) {
    termios raw{};
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
  }
  if (slave_ < 0 || tcgetattr(slave_, &ptyAtStart_) != 0) {
    throw std::runtime_error("cannot open the pty's slave");
  }
  [[maybe_unused]] ssize_t ignored = write(go[1], "g", 1);
  close(go[1]);
  writeFd_ = fd_;
}

void DoorCall::SpawnOnPipes() {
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
  CloseErrorPipeEnd();
  fd_ = fromProgram[0];
  writeFd_ = toProgram[1];
}

void DoorCall::Take(const std::string& bytes) {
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
  if (!markAnswers.empty()) {
    lateAnswers_.emplace_back(Clock::now() + start_.markAnswerDelay, markAnswers);
  }
  data_ += data;
  pending_ += start_.charset == Charset::Cp437 ? testing::Cp437AsUtf8(data) : data;
  FeedTerminal();
}

void DoorCall::SendDueAnswers() {
  while (!lateAnswers_.empty() && lateAnswers_.front().first <= Clock::now()) {
    Send(lateAnswers_.front().second);
    lateAnswers_.pop_front();
  }
}

void DoorCall::StartRelay(sockaddr_in& address) {
  sockaddr_in free{};
  close(ListenOnLoopback(free));  // a port nobody listens on now
  std::string listen = std::to_string(ntohs(free.sin_port));
  std::string port = std::to_string(ntohs(address.sin_port));
  std::vector<std::string> words = start_.relay;
  std::vector<char*> argv;
  for (std::string& word : words) {
    for (auto [from, to] :
         {std::pair<std::string, std::string>{"{listen}", listen}, {"{port}", port}}) {
      for (std::size_t at; (at = word.find(from)) != std::string::npos;) {
        word.replace(at, from.size(), to);
      }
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

void DoorCall::FeedTerminal() {
  std::size_t complete = CompletePrefix(pending_);
  if (complete == 0) return;
  std::string fault = terminal_->Feed(std::string_view(pending_).substr(0, complete));
  if (fault_.empty()) fault_ = fault;
  pending_.erase(0, complete);
}

std::size_t DoorCall::CompletePrefix(const std::string& text) {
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

}  // namespace vrx::door
