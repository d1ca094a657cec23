# Renders the editor headless (with OPEN, a panel opened) and checks that a full-size PNG came
# out.
file(REMOVE ${OUT})
if(OPEN)
    set(open --open ${OPEN})
endif()
execute_process(COMMAND ${EDITOR} --snapshot ${OUT} ${open} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "quilo-editor --snapshot exited with ${status}")
endif()
file(READ ${OUT} header LIMIT 24 HEX)
# The PNG signature, then the IHDR chunk's width 1000 (0x3e8) and height 680 (0x2a8).
if(NOT header STREQUAL "89504e470d0a1a0a0000000d49484452000003e8000002a8")
    message(FATAL_ERROR "not a 1000 x 680 PNG: ${header}")
endif()
