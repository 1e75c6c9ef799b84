// Many callers at once on the loopback, for the load test and the load benchmark: each
// caller is a thread with a connection and a program of its own. Those that save type a
// whole courier application with their own abbreviation and answer Y to the save
// question once it shows; those that hang
// up drop the line halfway through the personal form. The file each saving caller must
// leave is the one the scripted model leaves for the same keys.
#pragma once

#include <algorithm>
#include <map>
#include <thread>

#include "e2e/door_client.h"
#include "flow/driver.h"
#include "support/scratch_directory.h"
#include "support/scripted_device.h"

namespace vrx::door {

// Two letters of its own for caller n (n < 676).
inline std::string Abbreviation(int n) {
  return {static_cast<char>('A' + n / 26 % 26), static_cast<char>('A' + n % 26)};
}

inline std::vector<Key> KeysOf(std::string_view text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(CharKey(c));
  return keys;
}

// The menu's first choice, the information screen left, and the 23 answers of a caller.
inline std::vector<Key> CourierApplication(const std::string& abbreviation) {
  std::string answers = "\r\rcaller " + abbreviation + "\r" + abbreviation +
                        "\rpat smith\r5551234567\r27\rmale\rUSR Courier HST\revenings\r"
                        "20 megs\ryes\rnone\r";
  for (int board = 1; board <= 6; ++board) {
    answers += "Board " + std::to_string(board) + "\r555000000" + std::to_string(board) + "\r";
  }
  return KeysOf(answers);
}
// What the screen shows when the program asks whether to save.
inline constexpr const char* SaveQuestionShows = "application?";

// The keys of a caller who hangs up: into the personal form and a little way through it.
inline std::vector<Key> HalfApplication(const std::string& abbreviation) {
  return KeysOf("\r\rgone " + abbreviation + "\r" + abbreviation + "\rha");
}
// What the screen shows once the program has taken them: the real name begun.
inline constexpr const char* HalfApplicationShows = "Ha";
inline constexpr int RealNameRow = 5;

// The files the scripted model leaves for the keys, by name.
inline std::map<std::string, std::string> ModelFiles(std::vector<Key> keys) {
  ScriptedDevice device;
  keys.push_back(CharKey('y'));
  for (const Key& key : keys) device.TypeKey(key);
  Console console(device);
  testing::ScratchDirectory scratch("vrxapp-load-model");
  RunProgram(console);
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.Path())) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().filename().string()] = bytes.str();
  }
  return files;
}

struct CallerResult {
  std::string abbreviation;
  bool hangsUp = false;
  bool reached = false;     // the caller saw the save question, or its half answer
  long peakResidentKb = 0;  // the program's, just before the answer or the hang-up
  DoorExit exit;
  std::string terminalFault;
};

struct LoadResult {
  std::vector<CallerResult> callers;
  double seconds = 0;                         // from the first connection to the last exit
  std::map<std::string, std::string> wanted;  // the files the saving callers must leave
  std::map<std::string, std::string> found;   // the files in the folder afterwards
};

// `saving` callers that save and `hangingUp` callers that hang up, all at once, their
// programs started from `start` (the --dir folder named in its arguments).
inline LoadResult RunLoad(int saving, int hangingUp, const DoorStart& start,
                          const std::filesystem::path& applications) {
  LoadResult result;
  for (int n = 0; n < saving; ++n) {
    for (auto& [name, bytes] : ModelFiles(CourierApplication(Abbreviation(n)))) {
      result.wanted[name] = bytes;
    }
  }
  result.callers.resize(static_cast<std::size_t>(saving + hangingUp));
  auto began = Clock::now();
  std::vector<std::thread> threads;
  for (int n = 0; n < saving + hangingUp; ++n) {
    threads.emplace_back([&, n] {
      CallerResult& caller = result.callers[static_cast<std::size_t>(n)];
      caller.abbreviation = Abbreviation(n);
      caller.hangsUp = n >= saving;
      DoorCall call(start);
      std::vector<Key> keys = caller.hangsUp ? HalfApplication(caller.abbreviation)
                                             : CourierApplication(caller.abbreviation);
      call.SendKeys(keys);
      caller.reached = call.PumpUntil(
          [&] {
            if (!caller.hangsUp) return call.ScreenHolds(SaveQuestionShows);
            return call.RowText(RealNameRow).find(HalfApplicationShows) != std::string::npos;
          },
          milliseconds(60000));
      caller.peakResidentKb = call.PeakResidentKb();
      if (caller.hangsUp) {
        call.HangUp();
      } else {
        call.SendKeys({CharKey('y')});
      }
      caller.exit = call.WaitForExit(milliseconds(60000));
      caller.terminalFault = call.TerminalFault();
    });
  }
  for (std::thread& thread : threads) thread.join();
  result.seconds = std::chrono::duration<double>(Clock::now() - began).count();
  for (const auto& entry : std::filesystem::directory_iterator(applications)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    result.found[entry.path().filename().string()] = bytes.str();
  }
  return result;
}

}  // namespace vrx::door
