# Fails unless the program holds the symbol: cmake -DPROGRAM=... -DSYMBOL=... -P ProgramSymbols.cmake
execute_process(COMMAND nm -C "${PROGRAM}" OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm could not read ${PROGRAM}")
endif()
string(FIND "${symbols}" "${SYMBOL}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PROGRAM} lacks ${SYMBOL}")
endif()
