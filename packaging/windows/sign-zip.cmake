# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) once the zip's files are staged, stripped, and before
# they are packed: signs the programs when the build is given a certificate (sign.sh).
file(GLOB_RECURSE _programs "${CPACK_TEMPORARY_DIRECTORY}/*.exe")
execute_process(
    COMMAND bash -c "source \"$0\" && sign_windows_files \"$@\"" ${CMAKE_CURRENT_LIST_DIR}/sign.sh
            ${_programs}
    RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "signing the zip's programs failed")
endif()
