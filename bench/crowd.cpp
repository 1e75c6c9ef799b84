// A crowd: 1,000 callers on the loopback within a few seconds of each other, all of them
// connected at once at the peak, each typing a whole courier application at a quick
// typist's pace and saving it, the programs confined to two processors. A listener of the
// benchmark's own starts the program for each caller, as a super-server does, and reaps
// it: the CPU time of each application is its wait4's, and in all the listener's
// children's time; beside them the time from each key to the first byte of its echo, and
// whether every file is the model's.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "benchmarks.h"
#include "e2e/door_load.h"
#include "figures.h"
#include "session_steps.h"

namespace vrx::bench {

namespace {

constexpr int DefaultCallers = 1000;         // VRXAPP_BENCH_CROWD=N for another count
constexpr auto Arrivals = milliseconds(15);  // between one caller's connection and the next's
constexpr auto KeyEvery = milliseconds(100);

double Milli(const timeval& time) {
  return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
}

double CpuMs(const rusage& usage) {
  return Milli(usage.ru_utime) + Milli(usage.ru_stime);
}

// What the listener reports once it has reaped every program: the CPU time of each, as
// wait4 gave it (saved ones first), and its children's time in all.
struct ListenerReport {
  std::vector<double> saved;  // ms, the programs that ended with 0
  std::vector<double> other;
  double children = 0;      // ms, getrusage(RUSAGE_CHILDREN) once all are reaped
  double childrenUser = 0;  // ms, of it in user mode
};

// The listener: a process of its own on the two processors, serving `callers`
// connections on a loopback port (written to `portOut`) with the program, as inetd does.
[[noreturn]] void Listen(const BenchContext& context, const cpu_set_t& two, int callers,
                         int portOut, int reportOut) {
  sched_setaffinity(0, sizeof two, &two);
  sockaddr_in address{};
  int listener = door::ListenOnLoopback(address);
  listen(listener, 1024);
  int port = ntohs(address.sin_port);
  if (write(portOut, &port, sizeof port) != sizeof port) _exit(1);
  std::string program = context.program.string(), dir = (context.scratch / "crowd").string();
  std::string telnet = "--telnet", dirFlag = "--dir";
  char* argv[] = {program.data(), telnet.data(), dirFlag.data(), dir.data(), nullptr};
  int started = 0, reaped = 0;
  std::vector<double> saved, other;
  while (reaped < callers) {
    pollfd ready{listener, POLLIN, 0};
    if (started < callers && poll(&ready, 1, 5) == 1) {
      int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection >= 0) {
        pid_t pid = fork();
        if (pid == 0) {
          dup2(connection, 0), dup2(connection, 1);
          int null = open("/dev/null", O_WRONLY);
          dup2(null, 2);
          execv(argv[0], argv);
          _exit(127);
        }
        close(connection);
        ++started;
      }
    } else if (started >= callers) {
      usleep(5000);
    }
    int status = 0;
    rusage usage{};
    for (pid_t done; (done = wait4(-1, &status, WNOHANG, &usage)) > 0; ++reaped) {
      bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      (ok ? saved : other).push_back(CpuMs(usage));
    }
  }
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  double total = CpuMs(children), user = Milli(children.ru_utime);
  std::size_t counts[2] = {saved.size(), other.size()};
  bool written = write(reportOut, counts, sizeof counts) == sizeof counts &&
                 write(reportOut, saved.data(), saved.size() * sizeof(double)) >= 0 &&
                 write(reportOut, other.data(), other.size() * sizeof(double)) >= 0 &&
                 write(reportOut, &total, sizeof total) == sizeof total &&
                 write(reportOut, &user, sizeof user) == sizeof user;
  _exit(written ? 0 : 1);
}

bool ReadAll(int fd, void* data, std::size_t size) {
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    ssize_t got = read(fd, at, size);
    if (got <= 0) return false;
    at += got, size -= static_cast<std::size_t>(got);
  }
  return true;
}

ListenerReport ReadReport(int fd) {
  ListenerReport report;
  std::size_t counts[2] = {0, 0};
  if (!ReadAll(fd, counts, sizeof counts)) return report;
  report.saved.resize(counts[0]);
  report.other.resize(counts[1]);
  ReadAll(fd, report.saved.data(), counts[0] * sizeof(double));
  ReadAll(fd, report.other.data(), counts[1] * sizeof(double));
  ReadAll(fd, &report.children, sizeof report.children);
  ReadAll(fd, &report.childrenUser, sizeof report.childrenUser);
  return report;
}

// Two processors for the programs, the others for the callers; false where there are not
// three.
bool SplitProcessors(cpu_set_t& two, cpu_set_t& rest) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 3) return false;
  CPU_ZERO(&two);
  rest = allowed;
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    CPU_SET(cpu, &two), CPU_CLR(cpu, &rest), ++taken;
  }
  return true;
}

struct Caller {
  std::vector<double> echoes;  // ms, each key to the first byte back
  bool saved = false;
  std::string fault;
};

// One caller: the menu, the information screen, then the answers a key at a time, each
// `KeyEvery` after the one before, and Y at the save question.
void Call(door::DoorStart start, int n, Caller& caller, std::atomic<int>& connected,
          std::atomic<int>& peak) {
  door::DoorCall call(start);
  int now = ++connected;
  for (int seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
  }
  std::string abbreviation = door::Abbreviation(n % 676);
  call.PumpUntil([&] { return call.ScreenHolds("Apply"); }, milliseconds(60000));
  call.SendKeys({CharKey(Enter)});
  call.PumpUntil([&] { return call.Data().find(InfoMarker) != std::string::npos; },
                 milliseconds(60000));
  call.SendKeys({CharKey(Enter)});
  call.PumpUntil([&] { return call.Data().find(FormMarker) != std::string::npos; },
                 milliseconds(60000));
  std::vector<Key> keys = door::CourierApplication(abbreviation);
  keys.erase(keys.begin(), keys.begin() + 2);  // the menu's Enter and the information screen's
  auto next = Clock::now();
  for (const Key& key : keys) {
    call.PumpUntil([] { return false; },
                   std::chrono::duration_cast<milliseconds>(next - Clock::now()));
    next += KeyEvery;
    std::size_t before = call.BytesReceived();
    auto sent = Clock::now();
    call.SendKeys({key});
    if (call.PumpUntil([&] { return call.BytesReceived() > before; }, milliseconds(5000))) {
      caller.echoes.push_back(Milliseconds(Clock::now() - sent));
    }
  }
  caller.saved = call.PumpUntil([&] { return call.ScreenHolds(door::SaveQuestionShows); },
                                milliseconds(60000));
  call.SendKeys({CharKey('y')});
  call.WaitForExit(milliseconds(60000));
  caller.fault = call.TerminalFault();
  --connected;
}

}  // namespace

void RunCrowd(const BenchContext& context) {
  const char* count = std::getenv("VRXAPP_BENCH_CROWD");
  const int crowd = count ? std::max(1, std::atoi(count)) : DefaultCallers;
  Heading("a crowd: " + std::to_string(crowd) + " callers at once, the programs on two processors");
  cpu_set_t two, rest;
  if (!SplitProcessors(two, rest)) {
    std::printf("skipped: fewer than three processors\n");
    return;
  }
  rlimit descriptors{};
  getrlimit(RLIMIT_NOFILE, &descriptors);
  descriptors.rlim_cur = descriptors.rlim_max;
  setrlimit(RLIMIT_NOFILE, &descriptors);
  std::filesystem::path applications = context.scratch / "crowd";
  std::filesystem::create_directories(applications);
  int portPipe[2], reportPipe[2];
  if (pipe(portPipe) != 0 || pipe(reportPipe) != 0) return;
  pid_t listener = fork();
  if (listener == 0) Listen(context, two, crowd, portPipe[1], reportPipe[1]);
  close(portPipe[1]), close(reportPipe[1]);
  int port = 0;
  if (!ReadAll(portPipe[0], &port, sizeof port)) return;
  sched_setaffinity(0, sizeof rest, &rest);  // the callers' threads keep off the two

  door::DoorStart start;
  start.serverPort = port;
  std::vector<Caller> callers(static_cast<std::size_t>(crowd));
  std::atomic<int> connected{0}, peak{0};
  auto began = Clock::now();
  std::vector<std::thread> threads;
  for (int n = 0; n < crowd; ++n) {
    std::this_thread::sleep_until(began + n * Arrivals);
    threads.emplace_back(Call, start, n, std::ref(callers[static_cast<std::size_t>(n)]),
                         std::ref(connected), std::ref(peak));
  }
  for (std::thread& thread : threads) thread.join();
  double wall = std::chrono::duration<double>(Clock::now() - began).count();
  ListenerReport report = ReadReport(reportPipe[0]);
  waitpid(listener, nullptr, 0);
  close(portPipe[0]), close(reportPipe[0]);

  // Every file as the model's; callers that share an abbreviation leave the next free
  // names, each the same file.
  std::map<std::string, std::string> model;
  std::map<std::string, int> uses;
  for (int n = 0; n < crowd; ++n) ++uses[door::Abbreviation(n % 676)];
  int right = 0, files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(applications)) {
    ++files;
    std::string name = entry.path().filename().string(), abbreviation = name.substr(0, 2);
    if (!model.count(abbreviation)) {
      model[abbreviation] =
          door::ModelFiles(door::CourierApplication(abbreviation)).begin()->second;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    right += bytes.str() == model[abbreviation] ? 1 : 0;
  }
  std::vector<double> echoes;
  int saved = 0, faults = 0;
  for (const Caller& caller : callers) {
    echoes.insert(echoes.end(), caller.echoes.begin(), caller.echoes.end());
    saved += caller.saved ? 1 : 0;
    faults += caller.fault.empty() ? 0 : 1;
  }
  double total = 0;
  for (double cpu : report.saved) total += cpu;
  std::printf("callers %d, at most %d connected at once, %.1f s from the first to the last\n",
              crowd, peak.load(), wall);
  std::printf("files %d, the model's byte for byte %d; programs ending with 0: %zu, other: %zu\n",
              files, right, report.saved.size(), report.other.size());
  std::printf(
      "echo, each key to the first byte back (%zu keys): median %.2f ms, p99 %.2f ms, "
      "max %.2f ms\n",
      echoes.size(), Percentile(echoes, 50), Percentile(echoes, 99), Percentile(echoes, 100));
  std::printf(
      "CPU time per application, wait4 of each: median %.2f ms, mean %.2f ms, max %.2f "
      "ms; the listener's children: %.2f ms each, %.2f ms of it in user mode\n",
      Percentile(report.saved, 50), report.saved.empty() ? 0 : total / report.saved.size(),
      Percentile(report.saved, 100), report.children / crowd, report.childrenUser / crowd);
  std::printf(
      "(goal: every file written, echo p99 <= 2 ms, CPU <= 12 ms an application; "
      "caller screens refused: %d)\n",
      faults);
  std::filesystem::remove_all(applications);
}

}  // namespace vrx::bench
