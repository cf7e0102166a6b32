# cmake -DPROGRAM=<labcard-admin> -DGUI_PROGRAM=<labcard> -P admin_tool_without_gui.cmake
# Fails when the dynamic loader would load a GUI library for PROGRAM. GUI_PROGRAM must show those
# libraries in the same listing, so a listing that names nothing cannot pass.
set(_gui_libraries "libQt6Gui\\.so" "libQt6Widgets\\.so" "libxcb\\.so")

function(libraries_of program out)
    execute_process(COMMAND ldd ${program} OUTPUT_VARIABLE _listing RESULT_VARIABLE _result)
    if(NOT _result EQUAL 0)
        message(FATAL_ERROR "ldd ${program} failed: ${_result}")
    endif()
    set(${out} "${_listing}" PARENT_SCOPE)
endfunction()

libraries_of(${GUI_PROGRAM} _gui_listing)
libraries_of(${PROGRAM} _listing)
foreach(_library IN LISTS _gui_libraries)
    if(NOT _gui_listing MATCHES "${_library}")
        message(FATAL_ERROR "${GUI_PROGRAM} does not list ${_library}; the check would see nothing")
    endif()
    if(_listing MATCHES "${_library}")
        message(FATAL_ERROR "${PROGRAM} loads ${_library}:\n${_listing}")
    endif()
endforeach()
message(STATUS "${PROGRAM} loads no GUI library")
