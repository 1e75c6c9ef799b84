// The door's run, its checks in their order; the program itself comes from above.
#include "door/door_run.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "console/program_end.h"
#include "door/connect_out.h"
#include "door/descriptor_check.h"
#include "door/drop_file.h"
#include "platform/held_folder.h"
#include "platform/held_signals.h"
#include "platform/network.h"
#include "platform/signal_numbers.h"
#include "platform/sockets.h"

namespace vrx {

namespace {

// How long the end of a connection the door owns waits for the caller's side to close.
constexpr std::chrono::milliseconds OrderlyEnd{1000};

// The call as the record tells it, and the status it ends with. On a caller's
// connection every line that would go to standard error goes into the record.
struct Call {
  DoorEnd end;
  bool told = false;         // the caller was sent a line of why the door ends
  int endsWithTheDoor = -1;  // the connection to end in order once the record is out
  // The call refused; nothing runs locally instead.
  std::nullopt_t Refused(int status, const std::string& why) {
    end.status = status;
    end.record.end = CallEnd::Refused;
    end.record.reason = why;
    return std::nullopt;
  }
};

// Windows gives a door no standard input and output that a caller is on, and no serial
// line it could wait on: there the caller comes on a socket, handed over (DOOR32.SYS
// comm type 2, --socket, --socket-info) or connected to (--connect). A socket that
// carries the caller's bytes without telnet (comm type 1 naming one, Synchronet's
// passthru, --plain) serves as well. Why this caller cannot be served here, or nothing.
// Call once the network is started.
std::optional<std::string> NotServedHere(SystemFamily system, const ServeCaller& caller) {
  if (system != SystemFamily::Windows) return std::nullopt;
  if (caller.connectTo || caller.need == DescriptorNeed::ConnectedSocket) return std::nullopt;
  const ConnectionSettings& line = caller.connection;
  if (KindOfDescriptor(line.input) == DescriptorKind::Socket &&
      KindOfDescriptor(line.output) == DescriptorKind::Socket) {
    return std::nullopt;
  }
  return "on Windows the caller's connection must be a socket: DOOR32.SYS with its handle on "
         "line 2, --socket, --socket-info or --connect";
}

// Connects out where the settings name a port, and checks the descriptors a board
// handed over by number for what the connection needs. The reason the connection
// cannot be used, or nothing.
std::optional<std::string> ReadyConnection(ServeCaller& caller) {
  ConnectionSettings& settings = caller.connection;
  if (caller.connectTo) {
    try {
      settings.input = settings.output = ConnectOut(*caller.connectTo);
    } catch (const ConnectFailed& failed) {
      return failed.what();
    }
  }
  return ConnectionProblem(settings.input, settings.output, caller.need);
}

// A signal's ending in the record; its status.
int Interrupted(int signal, CallRecord& record) {
  SignalEnding ending = EndingOfSignal(signal);
  record.end = ending.hungUp ? CallEnd::HungUp : CallEnd::Stopped;
  record.reason = ending.reason;
  return ending.status;
}

// Opens the caller's connection and runs the program on it, the call's end in `call`;
// a caller whose terminal cannot show these screens is told so in one line.
void RunConnection(ServeCaller& caller, DoorProgram& program, Call& call) {
  if (std::optional<std::string> problem = ReadyConnection(caller); problem) {
    call.Refused(2, *problem);
    return;
  }
  CallRecord& record = call.end.record;
  if (!caller.connectTo && caller.peerIsCaller) {
    record.from = PeerAddress(caller.connection.input).value_or("");
  }
  if (caller.connection.endsWithTheDoor) call.endsWithTheDoor = caller.connection.output;
  std::string folderProblem = program.FolderProblem();
  bool served = false;  // the program was asked to run
  try {
    ConnectionDevice connection(caller.connection);
    if (!caller.ansi) {
      connection.Refuse(NeedsAnsi);
      call.told = true;
      call.Refused(2, "the caller's terminal is plain ASCII");
      return;
    }
    if (!folderProblem.empty()) {
      connection.Refuse(CannotTakeApplications);
      call.told = true;
      call.Refused(1, folderProblem);
      return;
    }
    served = true;
    call.end.status = program.Run(connection, record);
    connection.Close();
  } catch (const ProgramInterrupted& interrupted) {
    call.end.status = Interrupted(interrupted.signal, record);  // at once, or while closing
  } catch (const std::system_error& failed) {
    if (!served) {
      call.Refused(2, failed.what());
      return;
    }
    // A failure during the call or at its close: an error, with a file already saved
    // still named.
    record.end = CallEnd::Error;
    record.reason = failed.what();
    call.end.status = 1;
  }
}

// The door's checks up to the caller's connection, then the program on it: the call's
// end in `call`, or the local run where the drop file puts the caller there.
std::optional<RunLocally> CheckAndRun(const DoorRequest& request, SysopLog& log,
                                      DoorProgram& program, Call& call) {
  std::optional<DropFile> drop;
  if (request.dropFile) {
    try {
      drop = LoadDropFile(*request.dropFile);
    } catch (const DropFileError& bad) {
      return call.Refused(2, bad.what());
    }
    call.end.record.alias = drop->alias;
  }
  CallerLine line = request.line;
  if (request.socketInfo) {
    try {
      StartNetwork();
      line.socket = TakeSharedSocket(*request.socketInfo);  // as --socket from here on
    } catch (const std::runtime_error& failed) {
      return call.Refused(2, failed.what());
    }
  }
  HandleKind handle = KindOfHandle(drop ? drop->handle : std::nullopt);
  DoorSettings settings = DecideDoorSettings(request.connection, drop, line, handle);
  if (const auto* local = std::get_if<RunLocally>(&settings)) return *local;
  auto& caller = std::get<ServeCaller>(settings);
  call.end.record.node = caller.node;  // --node over the drop file's
  try {
    StartNetwork();  // Winsock, on Windows, before the caller's socket is looked at
  } catch (const std::system_error& failed) {
    return call.Refused(2, failed.what());
  }
  if (std::optional<std::string> why = NotServedHere(request.system, caller); why) {
    return call.Refused(2, *why);
  }
  log.SetCaller(caller.connection.input, caller.connection.output);
  if (!log.RecordKept()) {
    return call.Refused(2,
                        "nothing can keep the record: standard error is the caller's, no "
                        "--log is given and no system log listens");
  }
  if (std::string why = DirectoryProblem(request.directory); !why.empty()) {
    return call.Refused(2, why);
  }
  RunConnection(caller, program, call);
  return std::nullopt;
}

}  // namespace

std::string DirectoryProblem(const std::string& directory) {
  if (int error = HeldFolder(directory).Error(); error != 0) {
    return "--dir " + directory + ": " + std::strerror(error);
  }
  return {};
}

std::variant<DoorEnd, RunLocally> RunDoor(const DoorRequest& request, DoorProgram& program) {
  Call call;
  call.end.record.time = std::time(nullptr);
  SysopLog log(request.log, request.stderrIsCaller, request.systemLogListens);
  std::optional<RunLocally> local;
  if (!request.commandLineError.empty()) {
    call.Refused(2, request.commandLineError);
  } else if (log.Problem()) {
    call.Refused(2, *log.Problem());  // recorded where the record goes without it
  } else {
    local = CheckAndRun(request, log, program, call);
  }
  if (local) return *local;
  const DoorEnd& end = call.end;
  if (end.record.end == CallEnd::Refused) {
    log.WriteRefusal(end.record, call.told);
  } else {
    log.Write(end.record);
  }
  if (call.endsWithTheDoor >= 0) {
    // The record is out, and with it how the call ended: a board that hangs up on the door
    // once the connection ends (ENiGMA½ signals it) changes that no more.
    HoldSignalsToTheEnd();
    EndConnectionInOrder(call.endsWithTheDoor, OrderlyEnd);
  }
  return std::move(call.end);
}

}  // namespace vrx
