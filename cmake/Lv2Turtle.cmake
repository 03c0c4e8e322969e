# Post-build fixes to the dsp.ttl (TTL) that JUCE 7.0.5's LV2 helper writes:
# - The scale points of a discrete parameter carry normalised values (0, 1/3, 2/3, 1) while its
#   default, minimum and maximum are plain (2, 0, 3): a host's menu of choices would set the
#   wrong one. Each point gets its plain value, minimum + its index.
# - With no vendor web or mail address JUCE writes empty links, which resolve to the file itself
#   and show up as the author's address in hosts: they are dropped.
# - With SIDECHAIN (and MAIN) given: JUCE puts the sidechain bus in a port group of its own but
#   marks nothing, so hosts take its ports for more main inputs. Each of its ports gets
#   lv2:isSideChain, the group pg:sideChainOf the main input group.
#   cmake -DTTL=.../dsp.ttl [-DSIDECHAIN=input_group_2 -DMAIN=input_group_1] -P Lv2Turtle.cmake
file(READ "${TTL}" text)

# Line by line, with the Turtle's semicolons and brackets out of the way of CMake's lists.
string(REGEX REPLACE "\n$" "" text "${text}")
string(REPLACE ";" "<semicolon>" text "${text}")
string(REPLACE "[" "<open>" text "${text}")
string(REPLACE "]" "<close>" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(fixed "")
set(minimum "")
foreach(line IN LISTS lines)
    if(line MATCHES "^\tlv2:minimum (-?[0-9]+) <semicolon>$")
        set(minimum ${CMAKE_MATCH_1})
        set(point 0)
    elseif(line MATCHES "^\tlv2:minimum ")
        set(minimum "")
    elseif(line MATCHES "^(\t\trdf:value )[-0-9.e]+( <semicolon>)$")
        if(minimum STREQUAL "")
            message(FATAL_ERROR "${TTL}: scale points of a parameter without a whole minimum: '${line}'")
        endif()
        math(EXPR value "${minimum} + ${point}")
        set(line "${CMAKE_MATCH_1}${value}${CMAKE_MATCH_2}")
        math(EXPR point "${point} + 1")
    elseif(line STREQUAL "\t\tfoaf:homepage <> <semicolon>" OR line STREQUAL "\t\tfoaf:mbox <> <semicolon>")
        continue()
    endif()
    string(APPEND fixed "${line}\n")
endforeach()
string(REPLACE "<semicolon>" ";" text "${fixed}")
string(REPLACE "<open>" "[" text "${text}")
string(REPLACE "<close>" "]" text "${text}")

if(SIDECHAIN)
    set(port_line "pg:group plug:${SIDECHAIN} ;\n")
    set(group_lines "plug:${SIDECHAIN}\n\ta pg:InputGroup ;\n")
    foreach(expected IN ITEMS port_line group_lines)
        string(FIND "${text}" "${${expected}}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${TTL}: no port group '${SIDECHAIN}' as JUCE writes it; the sidechain stays unmarked")
        endif()
    endforeach()
    string(REPLACE "${port_line}" "${port_line}\t\tlv2:portProperty lv2:isSideChain ;\n" text "${text}")
    string(REPLACE "${group_lines}" "${group_lines}\tpg:sideChainOf plug:${MAIN} ;\n" text "${text}")
endif()

file(WRITE "${TTL}" "${text}")
