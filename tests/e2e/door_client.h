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
int ListenOnLoopback(sockaddr_in& address);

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
  // On a socket: whether the caller's side speaks telnet (false: the board has taken it
  // out, as Synchronet's passthru does), and whether the socket is a local one (a pair,
  // as Maximus hands its doors) in place of a loopback TCP connection.
  bool callerTelnet = true;
  bool localSocket = false;
  // The pty made raw by the board before the program starts (Envy's).
  bool rawPty = false;
  // Standard error a pipe the board reads (Synchronet's log), in place of stderrPath.
  bool stderrToPipe = false;
};

struct DoorExit {
  bool exited = false;
  int status = -1;  // the exit status, or 128 + signal
  rusage usage{};
};

// One caller and the program serving it.
class DoorCall {
 public:
  explicit DoorCall(DoorStart start);

  ~DoorCall();
  DoorCall(const DoorCall&) = delete;
  DoorCall& operator=(const DoorCall&) = delete;

  // What the program wrote to its standard error: the file, or what came on the pipe.
  std::string Stderr() const;

  void Send(std::string_view bytes);
  void SendKeys(const std::vector<Key>& keys, EnterBytes enter = EnterBytes::CrNul);
  // A new window size, reported as NAWS; the emulator takes the new size, its contents
  // unknown.
  void Resize(int columns, int rows);

  // Hangs up: the connection closed (a reset when `reset`, as a dropped line gives).
  void HangUp(bool reset = false);

  // The program is on a pty the test made.
  bool IsPty() const { return start_.link == Link::Pty; }
  // The board's own copy of the caller's socket (boardKeepsSocket), or -1.
  int BoardSocket() const { return board_; }
  // One byte as TCP urgent data, as telnet's Synch sends its Data Mark.
  void SendUrgent(char byte) { send(fd_, &byte, 1, MSG_OOB | MSG_NOSIGNAL); }
  // The caller sends no more but goes on reading, as a script that has sent it all.
  void ShutSending() { shutdown(fd_, SHUT_WR); }

  // The pty's settings as the program's side sees them (a pty link only), as they were
  // when it was made, and as they are now.
  const termios& PtySettingsAtStart() const { return ptyAtStart_; }
  termios PtySettings() const;

  // Reads what has arrived within `timeout` (at most `most` bytes); false once the
  // program has closed the connection.
  bool Pump(milliseconds timeout, std::size_t most = 65536);

  // Reads until `done` holds after some read, or `timeout` has passed; whether it held.
  bool PumpUntil(const std::function<bool()>& done, milliseconds timeout = milliseconds(10000));

  // Reads until nothing came for `quiet` (or the connection closed, or `limit` passed).
  void PumpUntilQuiet(milliseconds quiet, milliseconds limit = milliseconds(10000));

  bool Closed() const { return closed_; }
  // The connection ended with a reset, not in order.
  bool WasReset() const { return reset_; }
  // Sends the program a signal, as a board or the system would.
  void Signal(int signal) const { kill(pid_, signal); }

  // Waits for the program to end, reading what it still sends.
  // Under a super-server the end is the connection closed; the status is not known.
  DoorExit WaitForExit(milliseconds timeout = milliseconds(15000));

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
  std::string RowText(int row) const;
  // Whether some row of the caller's screen holds the text.
  bool ScreenHolds(std::string_view text) const;
  // The program's peak resident memory so far in kB (VmHWM), 0 once it has ended. The
  // rusage of its end would count the test's own pages too, which it held before exec.
  long PeakResidentKb() const;
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

 private:
  // The caller's side speaks telnet only on a socket, and not where the board has taken
  // it out.
  bool Telnet() const { return start_.link == Link::Socket && start_.callerTelnet; }

  // Everything the child needs is made before the fork: it only moves descriptors.
  struct ChildPlan {
    std::vector<std::string> words;
    std::vector<char*> argv;
    std::string directory;
    std::string stderrPath;
  };

  // `port`, where given, takes the place of "{srvPort}" in the arguments.
  ChildPlan Plan(const std::string& port = "");

  // In the child: standard error, the working directory and the environment, then the
  // program. Never returns.
  [[noreturn]] void Exec(ChildPlan& plan);

  void Dial();

  // The pipe standard error goes to, where the board reads it.
  void MakeErrorPipe();
  void CloseErrorPipeEnd();

  // The board's end of a local socket pair, the caller's end in fd_.
  int LocalSocketPair();

  // The board's end of a loopback TCP connection, the caller's end in fd_.
  int LoopbackConnection(int listener, const sockaddr_in& address);

  void Spawn();

  // The program started with the server's port in its arguments; the caller is the
  // connection it makes (none when it makes none in time).
  void SpawnConnectingBack(int listener, const sockaddr_in& address);

  // As a board that bridges the caller does: forkpty, the program on the pty's slave as
  // its controlling terminal, cooked. The child waits until the test has read the
  // settings the pty was made with, so that they are the ones before the program.
  void SpawnOnPty();

  // As a board that passes the caller's bytes through pipes.
  void SpawnOnPipes();

  void Take(const std::string& bytes);
  void SendDueAnswers();
  // Starts the relay, listening on a port of its own for the caller and passing the
  // connection on to `address`, which from then on is the relay's.
  void StartRelay(sockaddr_in& address);

  // The emulator takes whole sequences and glyphs; a piece cut off at the end of a read
  // waits for the rest.
  void FeedTerminal();

  static std::size_t CompletePrefix(const std::string& text);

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
  int errPipe_ = -1;     // the board's end of the standard error pipe (stderrToPipe)
  int errPipeEnd_ = -1;  // the program's end, until it has it
  mutable std::string errPiped_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool closed_ = false;
  bool reset_ = false;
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
