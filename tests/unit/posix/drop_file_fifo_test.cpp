// A drop file that is a FIFO: POSIX systems make one at any name a board may give.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "door/drop_file.h"
#include "support/scratch_directory.h"

namespace vrx {
namespace {

std::string LoadError(const std::string& path) {
  try {
    LoadDropFile(path);
    return "";
  } catch (const DropFileError& error) {
    return error.what();
  }
}

// A FIFO with no writer would hold the open, and a read, for ever: it is refused at once.
TEST(LoadDropFile, AFifoIsRefusedWithoutWaitingForAWriter) {
  testing::ScratchDirectory scratch;
  std::string path = (scratch.Path() / "door32.sys").string();
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::future<std::string> error = std::async(std::launch::async, LoadError, path);
  if (error.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "still waiting on the FIFO";
    close(open(path.c_str(), O_WRONLY));  // the writer it waits for, so that the test ends
  }
  EXPECT_EQ(error.get(), path + ": is a FIFO, not a drop file (a regular file)");
}

}  // namespace
}  // namespace vrx
