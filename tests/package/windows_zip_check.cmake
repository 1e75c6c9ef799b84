# The Windows zip as a Windows user gets it (cmake -P, ZIP and WORK defined): exactly
# vrxapp.exe, README.txt, LICENSE.txt and CHANGELOG.txt in one folder; the three texts in
# CR LF throughout; README.txt in plain ASCII, telling a Windows user and a Windows sysop
# what they need, and holding none of the Linux README's instructions.
cmake_minimum_required(VERSION 3.22)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures "")
macro(fail message)
  string(APPEND failures "  ${message}\n")
endmacro()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${ZIP} OUTPUT_VARIABLE listing
                RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "cannot list ${ZIP}")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" entries "${listing}")
list(FILTER entries EXCLUDE REGEX "/$")  # the folder's own entry
list(SORT entries)
get_filename_component(name ${ZIP} NAME)
string(REGEX REPLACE "-windows\\.zip$" "" folder "${name}")
set(wanted ${folder}/CHANGELOG.txt ${folder}/LICENSE.txt ${folder}/README.txt
           ${folder}/vrxapp.exe)
if(NOT entries STREQUAL wanted)
  fail("the zip holds [${entries}], not [${wanted}]")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP} WORKING_DIRECTORY ${WORK})

file(READ ${WORK}/${folder}/vrxapp.exe head LIMIT 2 HEX)
if(NOT head STREQUAL "4d5a")  # MZ
  fail("vrxapp.exe is no Windows program")
endif()

foreach(text README.txt LICENSE.txt CHANGELOG.txt)
  file(READ ${WORK}/${folder}/${text} bytes HEX)
  # Each byte as two hex digits: a line feed not behind a carriage return, a carriage
  # return not before a line feed, or a last line without its end.
  string(REGEX MATCHALL "(..)" pairs "${bytes}")
  set(previous "")
  set(bare 0)
  set(beyond 0)
  foreach(pair IN LISTS pairs)
    if(pair MATCHES "^[89a-f]")
      math(EXPR beyond "${beyond} + 1")
    endif()
    if(pair STREQUAL "0a" AND NOT previous STREQUAL "0d")
      math(EXPR bare "${bare} + 1")
    endif()
    if(previous STREQUAL "0d" AND NOT pair STREQUAL "0a")
      math(EXPR bare "${bare} + 1")
    endif()
    set(previous ${pair})
  endforeach()
  if(bare GREATER 0)
    fail("${text}: ${bare} line ends are not CR LF")
  endif()
  if(NOT previous STREQUAL "0a")
    fail("${text}: the last line has no line end")
  endif()
  if(text STREQUAL "README.txt" AND beyond GREATER 0)
    fail("README.txt holds ${beyond} bytes beyond ASCII, which older Notepads show wrong")
  endif()
endforeach()

file(READ ${WORK}/${folder}/README.txt readme)
if(readme MATCHES "@VERSION@")
  fail("README.txt: the version is not filled in")
endif()
# What a Windows user and a Windows sysop must find in it.
foreach(needed
        "vrxapp.exe" "double-click" "Press any key to close this window." "--dir"
        "Where the file goes" "AB-VRX.APP" "Keys" "Esc" "Exit statuses" "129" "130"
        "log-off" "chcp 437" "DOOR32.SYS" "Synchronet" "Mystic" "EleBBS" "WWIV" "%f" "%P"
        "%E" "*Z" "--socket HANDLE" "--socket-info" "Verified:" "not run")
  string(FIND "${readme}" "${needed}" at)
  if(at EQUAL -1)
    fail("README.txt does not say \"${needed}\"")
  endif()
endforeach()
# What only a Linux user does or has: none of it in the Windows README.
foreach(linux
        "make run" "make test" "make install" "make windows" "apt-get" "sudo" "terminfo"
        "inetd" "systemd" "/usr/" "/srv/" ".svg" ".md" "luit" "socat" "chmod" "umask"
        "--telnet" "--stdio" "--file-mode" "TERM=" "Ctrl+Z" "SIGHUP" "syslog" "tmux" "Debian"
        "xterm" "forkpty" "libncurses")
  string(FIND "${readme}" "${linux}" at)
  if(NOT at EQUAL -1)
    fail("README.txt says \"${linux}\", which is Linux's")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "the Windows zip:\n${failures}")
endif()
message(STATUS "${name}: ${entries}")
