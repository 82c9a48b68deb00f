# Runs makehost -v on SOURCES into WORK/HOST.EXE; then compares files byte for byte
# (SAME), or calls every sample routine in the host with CALL_SAMPLES.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
# INSTALL_FROM: the build tree is first installed into WORK/installed, and the installed
# makehost is the one that runs.
if(INSTALL_FROM)
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${INSTALL_FROM}" --prefix "${WORK}/installed"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE faults)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "installing ${INSTALL_FROM} failed (${status}):\n${faults}")
  endif()
  set(MAKEHOST "${WORK}/installed/bin/makehost")
endif()
execute_process(COMMAND "${MAKEHOST}" -v ${SOURCES} -o "${WORK}/HOST.EXE"
                RESULT_VARIABLE status OUTPUT_VARIABLE steps ERROR_VARIABLE faults)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "makehost failed (${status}):\n${steps}${faults}")
endif()
foreach(file HOST.EXE HOST.MAP HOST.DEF)
  if(NOT EXISTS "${WORK}/${file}")
    message(FATAL_ERROR "makehost wrote no ${file}:\n${steps}")
  endif()
endforeach()
if(NOT steps MATCHES "link86 -m callhost.obj ")
  message(FATAL_ERROR "-v did not show the link step with the entry module first:\n${steps}")
endif()
# SAME: pairs FILE=REFERENCE, FILE a name in WORK or a whole path.
foreach(pair IN LISTS SAME)
  string(REGEX MATCH "^([^=]*)=(.*)$" _ "${pair}")
  set(file "${CMAKE_MATCH_1}")
  if(NOT IS_ABSOLUTE "${file}")
    set(file "${WORK}/${file}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${file}" "${CMAKE_MATCH_2}"
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${file} differs from ${CMAKE_MATCH_2}")
  endif()
endforeach()
if(CALL_SAMPLES)
  execute_process(COMMAND "${CALL_SAMPLES}" "${WORK}/HOST.EXE" "${WORK}/HOST.DEF"
                  RESULT_VARIABLE status OUTPUT_VARIABLE calls ERROR_VARIABLE faults)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the sample calls failed (${status}):\n${calls}${faults}")
  endif()
endif()
