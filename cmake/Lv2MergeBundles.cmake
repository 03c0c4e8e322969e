# Builds one LV2 bundle (OUT) that holds the plug-ins of several JUCE-built bundles (BUNDLES,
# separated by '|'): their binaries side by side, their Turtle files numbered, one manifest.
#   cmake -DOUT=.../Both.lv2 "-DBUNDLES=.../A.lv2|.../B.lv2" -P Lv2MergeBundles.cmake
string(REPLACE "|" ";" bundles "${BUNDLES}")
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")

set(manifest "")
set(n 0)
foreach(bundle IN LISTS bundles)
    math(EXPR n "${n} + 1")
    file(GLOB binaries "${bundle}/*.so")
    file(COPY ${binaries} DESTINATION "${OUT}")
    file(READ "${bundle}/manifest.ttl" text)
    foreach(part IN ITEMS dsp ui)
        if(EXISTS "${bundle}/${part}.ttl")
            configure_file("${bundle}/${part}.ttl" "${OUT}/${part}${n}.ttl" COPYONLY)
            string(REPLACE "<${part}.ttl>" "<${part}${n}.ttl>" text "${text}")
        endif()
    endforeach()
    string(APPEND manifest "${text}\n")
endforeach()

# Written last: the build's marker that the bundle is complete.
file(WRITE "${OUT}/manifest.ttl" "${manifest}")
