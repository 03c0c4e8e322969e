# Embedded resources: the SVG artwork in resources/ and ten TrueType fonts.
#
# The fonts are not kept in the repository. They come from the OFL-licensed font packages on the
# npm registry, fetched once at configure time with `npm pack` (versions pinned below), unpacked
# with CMake's own tar, and renamed to stable names so the generated symbols do not depend on the
# packages' file layout. Downloaded archives are kept in ~/.cache/tarnwell-probe/fonts so a fresh
# build directory does not hit the network again.

set(TARNWELL_FONT_PACKAGE_VERSION "0.4.2")
set(TARNWELL_FONT_DIR "${CMAKE_BINARY_DIR}/fonts")

if(DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "")
    set(_tarnwell_font_cache_default "$ENV{HOME}/.cache/tarnwell-probe/fonts")
else()
    set(_tarnwell_font_cache_default "${CMAKE_BINARY_DIR}/font-packages")
endif()
set(TARNWELL_FONT_CACHE "${_tarnwell_font_cache_default}" CACHE PATH "Where downloaded font packages are kept")

# Each entry: npm package;file inside the package;name embedded in the plug-in
set(_tarnwell_fonts
    "inter|400Regular/Inter_400Regular.ttf|InterRegular.ttf"
    "inter|500Medium/Inter_500Medium.ttf|InterMedium.ttf"
    "inter|600SemiBold/Inter_600SemiBold.ttf|InterSemiBold.ttf"
    "inter|700Bold/Inter_700Bold.ttf|InterBold.ttf"
    "nunito|400Regular/Nunito_400Regular.ttf|NunitoRegular.ttf"
    "nunito|500Medium/Nunito_500Medium.ttf|NunitoMedium.ttf"
    "nunito|600SemiBold/Nunito_600SemiBold.ttf|NunitoSemiBold.ttf"
    "nunito|700Bold/Nunito_700Bold.ttf|NunitoBold.ttf"
    "space-mono|400Regular/SpaceMono_400Regular.ttf|SpaceMonoRegular.ttf"
    "space-mono|700Bold/SpaceMono_700Bold.ttf|SpaceMonoBold.ttf")

function(_tarnwell_fetch_font_package package out_archive)
    set(archive "${TARNWELL_FONT_CACHE}/expo-google-fonts-${package}-${TARNWELL_FONT_PACKAGE_VERSION}.tgz")
    if(NOT EXISTS "${archive}")
        find_program(TARNWELL_NPM npm)
        if(NOT TARNWELL_NPM)
            message(FATAL_ERROR
                "The embedded fonts are fetched from the npm registry, but 'npm' was not found. "
                "Install it (Debian: apt-get install npm) and configure again.")
        endif()
        set(download_dir "${CMAKE_BINARY_DIR}/font-download/${package}")
        file(REMOVE_RECURSE "${download_dir}")
        file(MAKE_DIRECTORY "${download_dir}" "${TARNWELL_FONT_CACHE}")
        message(STATUS "Fetching @expo-google-fonts/${package}@${TARNWELL_FONT_PACKAGE_VERSION} with npm pack")
        execute_process(
            COMMAND "${TARNWELL_NPM}" pack "@expo-google-fonts/${package}@${TARNWELL_FONT_PACKAGE_VERSION}"
                    --loglevel=error --pack-destination "${download_dir}"
            WORKING_DIRECTORY "${download_dir}"
            RESULT_VARIABLE npm_result
            OUTPUT_VARIABLE npm_output
            ERROR_VARIABLE npm_error
            TIMEOUT 300)
        file(GLOB packed "${download_dir}/*.tgz")
        list(LENGTH packed packed_count)
        if(NOT npm_result EQUAL 0 OR NOT packed_count EQUAL 1)
            message(FATAL_ERROR
                "Fetching the font package @expo-google-fonts/${package}@${TARNWELL_FONT_PACKAGE_VERSION} "
                "failed (npm pack exit: ${npm_result}). The build needs the npm registry once to fetch "
                "the fonts; later configures use the cache in ${TARNWELL_FONT_CACHE}.\n${npm_output}${npm_error}")
        endif()
        # Rename into place only once complete, so an interrupted fetch never poisons the cache.
        file(RENAME "${packed}" "${archive}")
        file(REMOVE_RECURSE "${download_dir}")
    endif()
    set(${out_archive} "${archive}" PARENT_SCOPE)
endfunction()

function(_tarnwell_extract_fonts)
    file(MAKE_DIRECTORY "${TARNWELL_FONT_DIR}")
    set(font_files)
    foreach(entry IN LISTS _tarnwell_fonts)
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 package)
        list(GET parts 1 member)
        list(GET parts 2 target_name)
        set(target_file "${TARNWELL_FONT_DIR}/${target_name}")
        list(APPEND font_files "${target_file}")
        if(EXISTS "${target_file}")
            continue()
        endif()

        _tarnwell_fetch_font_package(${package} archive)
        set(unpack_dir "${CMAKE_BINARY_DIR}/font-unpack/${package}")
        file(MAKE_DIRECTORY "${unpack_dir}")
        execute_process(
            COMMAND "${CMAKE_COMMAND}" -E tar xzf "${archive}" "package/${member}"
            WORKING_DIRECTORY "${unpack_dir}"
            RESULT_VARIABLE tar_result
            ERROR_VARIABLE tar_error)
        set(unpacked "${unpack_dir}/package/${member}")
        if(NOT tar_result EQUAL 0 OR NOT EXISTS "${unpacked}")
            # A damaged archive in the cache would fail every configure: drop it so the next run refetches.
            file(REMOVE "${archive}")
            message(FATAL_ERROR
                "Could not unpack ${member} from ${archive} (${tar_result}): ${tar_error}. "
                "The cached archive was removed; configure again to fetch it anew.")
        endif()
        file(SIZE "${unpacked}" font_size)
        if(font_size LESS 10000)
            file(REMOVE "${archive}")
            message(FATAL_ERROR "${member} from ${archive} is too small to be a font (${font_size} bytes).")
        endif()
        file(COPY_FILE "${unpacked}" "${target_file}")
    endforeach()
    file(REMOVE_RECURSE "${CMAKE_BINARY_DIR}/font-unpack")
    set(TARNWELL_FONT_FILES "${font_files}" PARENT_SCOPE)
endfunction()

_tarnwell_extract_fonts()

file(GLOB TARNWELL_SVG_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/*.svg")

juce_add_binary_data(tarnwell_resources
    HEADER_NAME TarnwellResources.h
    NAMESPACE TarnwellResources
    SOURCES ${TARNWELL_SVG_FILES} ${TARNWELL_FONT_FILES})

# The generator only watches its list of inputs; make edited artwork regenerate the data too.
add_custom_command(
    OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_tarnwell_resources/JuceLibraryCode/BinaryData1.cpp"
    APPEND DEPENDS ${TARNWELL_SVG_FILES} ${TARNWELL_FONT_FILES})

# Linked into the VST3 shared object: must be position independent and keep its symbols private.
set_target_properties(tarnwell_resources PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
