# Every kept fuzz input runs as an ordinary test, with whatever compiler builds the
# project: each target's source is linked with a small main that feeds it the files
# of corpus/<name>/.
set(VRXAPP_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

function(vrxapp_fuzz_target name source library)
  add_executable(replay_${name} ${VRXAPP_FUZZ_DIR}/${source} ${VRXAPP_FUZZ_DIR}/replay_main.cpp)
  target_compile_options(replay_${name} PRIVATE ${VRXAPP_WARNINGS})
  target_link_libraries(replay_${name} PRIVATE ${library} scripted_device)
  add_test(NAME fuzz_replay.${name}
           COMMAND replay_${name} ${VRXAPP_FUZZ_DIR}/corpus/${name})
  set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS fuzz)
endfunction()

include(${VRXAPP_FUZZ_DIR}/targets.cmake)
