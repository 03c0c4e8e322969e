# Fails when a file under source/ includes a folder it must not depend on.
#
#   cmake -DSOURCE_DIR=<repo>/source -P CheckIncludeDirection.cmake
#
# Dependencies run one way, from the top down:
#   editor, update                    the window and what it shows
#   ui_panels -> ui_core              the widget kit
#   processor                         the plug-in core
#   presets                           preset files and artist settings
#   platform, estimation              the ground everything stands on
# The widget kit stands on platform alone (and the estimation grid). An entry is a folder or one
# header. The processor creating its editor in createEditor is JUCE's pattern and the one exception.

cmake_minimum_required(VERSION 3.22)

set(_allowed_platform "")
set(_allowed_estimation "")
set(_allowed_presets platform estimation)
set(_allowed_processor platform estimation presets)
set(_allowed_ui_core platform estimation/EstimationGrid.h)
set(_allowed_ui_panels platform estimation/EstimationGrid.h ui_core)
set(_allowed_update platform estimation/EstimationGrid.h ui_core ui_panels)
set(_allowed_editor platform estimation presets processor ui_core ui_panels update)

set(_exceptions "processor/PluginProcessor.cpp -> editor/PluginEditor.h")

if(NOT SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
    message(FATAL_ERROR "SOURCE_DIR must name the source folder")
endif()

file(GLOB_RECURSE _files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(_violations "")
foreach(_file IN LISTS _files)
    string(REGEX MATCH "^[^/]+" _folder "${_file}")
    if(NOT DEFINED _allowed_${_folder})
        list(APPEND _violations "${_file}: folder '${_folder}' has no place in the dependency order")
        continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${_file}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
    foreach(_line IN LISTS _includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" _included "${_line}")
        string(REGEX MATCH "^[^/]+" _target "${_included}")
        if(_target STREQUAL _folder OR _target IN_LIST _allowed_${_folder} OR _included IN_LIST _allowed_${_folder})
            continue()
        endif()
        if("${_file} -> ${_included}" IN_LIST _exceptions)
            continue()
        endif()
        list(APPEND _violations "${_file} includes ${_included} (${_folder} may include: ${_allowed_${_folder}})")
    endforeach()
endforeach()

if(_violations)
    list(JOIN _violations "\n  " _report)
    message(FATAL_ERROR "Includes against the dependency direction:\n  ${_report}")
endif()
list(LENGTH _files _count)
message(STATUS "Include direction holds in ${_count} files")
