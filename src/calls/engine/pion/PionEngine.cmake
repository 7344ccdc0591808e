# The pion engine: our Go package over Debian's pion/webrtc v3, built as a
# c-shared library in GOPATH mode over a symlink overlay of Debian's Go
# sources. Without Go or the pion sources the target does not exist. The
# library is written beside the program, the only place it is loaded from
# (Go writes a header beside what it builds: it builds in its own folder).
find_program(QUORVEL_GO go)
set(QUORVEL_GOCODE "/usr/share/gocode/src" CACHE PATH "Debian's Go sources")
if(QUORVEL_GO AND EXISTS "${QUORVEL_GOCODE}/github.com/pion/webrtc/go.mod")
    set(pion_dir "${CMAKE_CURRENT_LIST_DIR}")
    set(pion_out "${CMAKE_CURRENT_BINARY_DIR}/pion")
    set(pion_built "${pion_out}/built/libquorvelrtc.so")
    set(pion_lib "${QUORVEL_PROGRAM_DIR}/libquorvelrtc.so")
    file(MAKE_DIRECTORY "${pion_out}/built")
    # -trimpath and no Go build id (a hash over the inputs, the build
    # folder named in the C flags among them): two builds in two folders
    # give the same bytes; the linker's GNU build id stays, made from them. cgo compiles and links the engine's C parts with
    # the build's own flags
    # (a Debian build's hardening: stack protector, fortify, BIND_NOW).
    string(TOUPPER "${CMAKE_BUILD_TYPE}" pion_type)
    set(pion_cflags "-g -O2 ${CMAKE_C_FLAGS} ${CMAKE_C_FLAGS_${pion_type}}")
    set(pion_ldflags "${CMAKE_SHARED_LINKER_FLAGS} ${CMAKE_SHARED_LINKER_FLAGS_${pion_type}}")
    string(STRIP "${pion_ldflags}" pion_ldflags)
    add_custom_command(
        OUTPUT "${pion_lib}"
        COMMAND "${pion_dir}/make-overlay.sh" "${QUORVEL_GOCODE}" "${pion_out}/gopath"
        # The engine under an import path of its own: cgo names its symbols
        # after the package's path, which for a folder outside GOPATH is the
        # build folder's.
        COMMAND ${CMAKE_COMMAND} -E make_directory "${pion_out}/gopath/src/quorvel.example"
        COMMAND ${CMAKE_COMMAND} -E create_symlink "${pion_dir}" "${pion_out}/gopath/src/quorvel.example/callengine"
        COMMAND ${CMAKE_COMMAND} -E env GO111MODULE=off GOPROXY=off GOFLAGS=-mod=mod
                "GOPATH=${pion_out}/gopath" "GOCACHE=${pion_out}/gocache" CGO_ENABLED=1
                "CGO_CFLAGS=${pion_cflags}" "CGO_LDFLAGS=${pion_ldflags}"
                "${QUORVEL_GO}" build -trimpath -ldflags=-buildid= -buildmode=c-shared -o "${pion_built}" quorvel.example/callengine
        COMMAND ${CMAKE_COMMAND} -E copy "${pion_built}" "${pion_lib}"
        WORKING_DIRECTORY "${pion_out}"
        DEPENDS "${pion_dir}/engine.go" "${pion_dir}/callbacks.c" "${pion_dir}/callbacks.h"
                "${pion_dir}/make-overlay.sh" "${CMAKE_CURRENT_LIST_DIR}/../quorvel_rtc_engine.h"
        COMMENT "Building the pion call engine (Go)"
        VERBATIM)
    add_custom_target(calls_engine_pion_build DEPENDS "${pion_lib}")
    add_library(calls_engine_pion SHARED IMPORTED GLOBAL)
    add_library(quorvel::calls_engine_pion ALIAS calls_engine_pion)
    set_target_properties(calls_engine_pion PROPERTIES
        IMPORTED_LOCATION "${pion_lib}"
        IMPORTED_NO_SONAME TRUE
        INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/..")
    add_dependencies(calls_engine_pion calls_engine_pion_build)
endif()
