// The command line: --help and --version answer and exit 0; anything else, and a
// standard input that is no terminal, get one line on stderr and exit status 2.
#include "e2e/tmux_harness.h"

namespace vrx::e2e {
namespace {

TEST(CommandLineTest, HelpAndVersionPrintAndExitZero) {
  CommandResult help = RunCommand({VRXAPP_BINARY, "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: vrxapp", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  CommandResult version = RunCommand({VRXAPP_BINARY, "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("vrxapp ", 0), 0u) << version.out;
}

TEST(CommandLineTest, OtherArgumentsAndNoTerminalAreRefusedInOneLine) {
  struct Case {
    std::vector<std::string> argv;
  };
  for (const Case& c : {Case{{VRXAPP_BINARY, "--frobnicate"}}, Case{{VRXAPP_BINARY, "-h"}},
                        Case{{VRXAPP_BINARY, "--help", "--version"}}, Case{{VRXAPP_BINARY}}}) {
    CommandResult result = RunCommand(c.argv);  // stdin is /dev/null: no terminal
    EXPECT_EQ(result.status, 2) << c.argv.size();
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("vrxapp: ", 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
}

}  // namespace
}  // namespace vrx::e2e
