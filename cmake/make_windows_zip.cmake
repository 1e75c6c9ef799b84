# Packs the Windows zip (cmake/windows_zip.cmake): run with cmake -P and PROGRAM, STRIP,
# VERSION, README, LICENSE, CHANGELOG, STAGE, FOLDER and ZIP defined. Text files get CR LF
# line ends, as Notepad and every Windows tool expect. SOURCE_DATE_EPOCH, where it is set,
# gives the zip's times, so that the same sources pack the same zip.
cmake_minimum_required(VERSION 3.22)

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/${FOLDER})

execute_process(COMMAND ${STRIP} -o ${STAGE}/${FOLDER}/vrxapp.exe ${PROGRAM}
                RESULT_VARIABLE stripped)
if(NOT stripped EQUAL 0)
  message(FATAL_ERROR "cannot strip ${PROGRAM}")
endif()

# `source` as `target` in the stage, every line ended by CR LF, @VERSION@ filled in.
function(text_with_crlf source target)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${STAGE}/${FOLDER}/${target} "${text}")
endfunction()
text_with_crlf(${README} README.txt)
text_with_crlf(${LICENSE} LICENSE.txt)
text_with_crlf(${CHANGELOG} CHANGELOG.txt)

set(times "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP when "%Y-%m-%d %H:%M:%S" UTC)
  set(times "--mtime=${when}")
endif()
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${times} ${FOLDER}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "cannot pack ${ZIP}")
endif()
