# Breaks the layout source one constraint at a time and checks that make_skin refuses each copy
# with a message naming the rectangle, as the build would; then the same for the chord table and
# make_chords.
#   cmake -DMAKE_SKIN=<make_skin> -DLAYOUT=<Quilo.layout> -DMAKE_CHORDS=<make_chords>
#         -DCHORDS=<chordmemory.txt> -DWORK=<folder> -P check_skin_constraints.cmake
file(MAKE_DIRECTORY ${WORK})

execute_process(COMMAND ${MAKE_SKIN} ${LAYOUT} ${WORK}/Quilo.skin RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the layout itself is refused: ${err}")
endif()

# Each case: the line as it stands | the broken line | what the message must hold.
set(cases
    "37 steps row 41 274 65 287 32|37 steps row 41 274 66 287 32|rectangle 3[78] \\(steps\\): must be the step's 24-pixel column"
    "17 key_area_selection rect 20 80 144 103|17 key_area_selection rect 20 80 100 103|rectangle 17 \\(key_area_selection\\): is 80 wide, too narrow for 4 buttons"
    "9 keyarea_on_off rect 154 80 181 103|9 keyarea_on_off rect 154 80 181 110|rectangle 9 \\(keyarea_on_off\\): is 30 high, taller than one frame"
    "36 step_editor rect 40 292 808 403|36 step_editor point 40 292|rectangle 36 \\(step_editor\\): must be a rectangle, not a point"
    "164 unused_164 unused\n|\n|entry 165 \\(web_link_hot_spot\\) where rectangle 164 comes next"
    "168 editor rect 0 0 1000 680|168 editor rect 0 0 1000 430|rectangle 168 \\(editor\\): its height must be above the compact height"
    "31 hold_sync rect 70 182 110 198|31 hold_sync rect 40 182 80 198|rectangle 31 \\(hold_sync\\): overlaps rectangle 18"
    "154 pattern_cc_selection rect 648 256 807 271|154 pattern_cc_selection rect 650 256 809 271|rectangle 154 \\(pattern_cc_selection\\): its buttons must start at x 648"
    "36 step_editor rect 40 292 808 403|36 step_editor rect 40 290 808 403|rectangle 36 \\(step_editor\\): the step editor's bars need top 292")
set(chord_cases
    "Major,0,4,7|Major,0,4,36|:[0-9]+: key \"36\" is not a key from 0 to 35"
    "Major,0,4,7|A name far longer than thirty-one,0,4,7|is longer than 31 characters"
    "Major,0,4,7|Major/E,4,7,12|holds \"/\""
    "Major,0,4,7|Major,0,4,7,9,11,14,17,21,24|has more than 8 keys"
    "Major,0,4,7|Major|needs a name and at least one key")

# Runs each case of the list through the tool; counts what it wrongly takes.
function(break_each tool source list)
    file(READ ${source} original)
    foreach(c IN LISTS ${list})
        string(REPLACE "|" ";" parts "${c}")
        list(GET parts 0 line)
        list(GET parts 1 broken)
        list(GET parts 2 expected)
        string(REPLACE "\\n" "\n" line "${line}")
        string(REPLACE "\\n" "\n" broken "${broken}")
        string(FIND "${original}" "${line}" at)
        if(at EQUAL -1)
            message(SEND_ERROR "${source} has no line \"${line}\"")
            math(EXPR failures "${failures} + 1")
            continue()
        endif()
        string(REPLACE "${line}" "${broken}" text "${original}")
        file(WRITE ${WORK}/broken.source "${text}")
        execute_process(COMMAND ${tool} ${WORK}/broken.source ${WORK}/broken.out RESULT_VARIABLE rc ERROR_VARIABLE err)
        if(rc EQUAL 0)
            message(SEND_ERROR "${tool} took \"${broken}\"")
            math(EXPR failures "${failures} + 1")
        elseif(NOT err MATCHES "${expected}")
            message(SEND_ERROR "for \"${broken}\" ${tool} said: ${err}")
            math(EXPR failures "${failures} + 1")
        endif()
    endforeach()
    set(failures ${failures} PARENT_SCOPE)
endfunction()

set(failures 0)
break_each(${MAKE_SKIN} ${LAYOUT} cases)
break_each(${MAKE_CHORDS} ${CHORDS} chord_cases)
file(WRITE ${WORK}/one.txt "Major,0,4,7\n")
execute_process(COMMAND ${MAKE_CHORDS} ${WORK}/one.txt ${WORK}/one.res RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "holds 1 chords; the table needs at least 2")
    message(SEND_ERROR "a table of one chord was not refused: ${err}")
    math(EXPR failures "${failures} + 1")
endif()
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} broken sources were not refused as they should be")
endif()
