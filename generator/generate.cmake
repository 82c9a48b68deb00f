# Runs bridgegen for bridgegen_generate(): cmake -DBRIDGEGEN=... -DDECLARATIONS=...
# -DOUTPUT_DIR=... -DBASENAME=... -P generate.cmake
#
# bridgegen ends with status 0 whatever became of its input, so success is
# judged by the two files it was asked for.
set(table "${OUTPUT_DIR}/${BASENAME}.asm")
set(definitions "${OUTPUT_DIR}/${BASENAME}.def")
file(MAKE_DIRECTORY "${OUTPUT_DIR}")
file(REMOVE "${table}" "${definitions}")
execute_process(
  COMMAND "${BRIDGEGEN}" "${DECLARATIONS}" "/T=${BASENAME}" "/D=${BASENAME}"
  WORKING_DIRECTORY "${OUTPUT_DIR}"
  OUTPUT_VARIABLE console
  ERROR_VARIABLE faults
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT faults STREQUAL "" OR NOT EXISTS "${table}" OR NOT EXISTS "${definitions}")
  file(REMOVE "${table}" "${definitions}")
  if(faults STREQUAL "")
    set(faults "${console}")
  endif()
  message(FATAL_ERROR "bridgegen wrote no routine table for ${DECLARATIONS}:\n${faults}")
endif()
