// A board for the tests, as small as a Windows board can be: it takes one caller on
// the loopback and runs vrxapp.exe as its door on the caller's socket, so that a real
// telnet client on the Linux side reaches the Windows door.
//
//   test_board PORT VRXAPP_EXE APPS_DIR WORK_DIR
//
// It listens on 127.0.0.1:PORT, accepts one caller, makes that socket alone
// inheritable, writes WORK_DIR\DOOR32.SYS (comm type 2, the socket's handle) and starts
// `VRXAPP_EXE --door WORK_DIR\DOOR32.SYS --dir APPS_DIR` in WORK_DIR with the handles
// handed down, the door's standard output and error on the board's standard error.
// Once the door ended, the board hangs up (closes the caller's socket) and exits with
// the door's status. It writes nothing on standard output; what went wrong goes to
// standard error, with status 120.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/board_and_caller.h"
#include "e2e/windows/door_process.h"
#include "support/windows/loopback_sockets.h"

namespace {

namespace fs = std::filesystem;

constexpr int BoardFailed = 120;

int Fail(const std::string& what, int error) {
  std::fprintf(stderr, "test_board: %s: error %d\n", what.c_str(), error);
  return BoardFailed;
}

// Listens on 127.0.0.1:port and takes the first caller; INVALID_SOCKET when it could
// not, `error` saying why. The listening socket is never handed down.
SOCKET AcceptOneCaller(int port, std::string& failed, int& error) {
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) {
    failed = "socket", error = WSAGetLastError();
    return INVALID_SOCKET;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<u_short>(port));
  SOCKET caller = INVALID_SOCKET;
  if (!vrx::e2e::HandedDown(listener, false)) {
    failed = "keeping the listening socket from the door", error = static_cast<int>(GetLastError());
  } else if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
             listen(listener, 1) != 0) {
    failed = "listening on 127.0.0.1:" + std::to_string(port), error = WSAGetLastError();
  } else if ((caller = accept(listener, nullptr, nullptr)) == INVALID_SOCKET) {
    failed = "accept", error = WSAGetLastError();
  }
  closesocket(listener);
  return caller;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: test_board PORT VRXAPP_EXE APPS_DIR WORK_DIR\n");
    return BoardFailed;
  }
  const int port = std::atoi(argv[1]);
  const fs::path program = argv[2];
  const fs::path apps = argv[3];
  const fs::path work = argv[4];
  if (port <= 0 || port > 65535) return Fail(std::string("no port: ") + argv[1], 0);
  try {
    vrx::testing::StartWinsock();
  } catch (const std::exception& e) {
    return Fail(e.what(), 0);
  }

  std::string failed;
  int error = 0;
  SOCKET caller = AcceptOneCaller(port, failed, error);
  if (caller == INVALID_SOCKET) return Fail(failed, error);
  if (!vrx::e2e::HandedDown(caller, true)) {
    return Fail("handing the caller's socket down", static_cast<int>(GetLastError()));
  }

  vrx::door::Door32 drop;
  drop.descriptor = static_cast<int>(caller);
  const fs::path dropFile = work / "DOOR32.SYS";
  {
    std::ofstream out(dropFile, std::ios::binary);
    out << drop.Text();
    if (!out.flush()) return Fail("writing " + dropFile.string(), 0);
  }

  DWORD status = BoardFailed;
  {
    HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    vrx::e2e::DoorProcess door(program, {"--door", dropFile.string(), "--dir", apps.string()}, work,
                               errors, errors);
    if (!door.Started()) return Fail("starting " + program.string(), door.StartError());
    door.Ended(std::chrono::milliseconds(INFINITE));
    status = door.Status();
  }
  // The call is over: the board hangs up.
  shutdown(caller, SD_BOTH);
  closesocket(caller);
  return static_cast<int>(status);
}
