# The resource archive data.cpt4: the build packs it from every folder handed to zorvan_archive_folder(),
# merged into one tree of names, with the packer tool (tools/packer). tools/setup.sh installs it beside the
# factory patches, where the plug-ins look for it.
#
# A generator that draws its files while building names its folder and what the packing must wait for:
#     zorvan_archive_folder("${CMAKE_CURRENT_BINARY_DIR}/images" DEPENDS painter "${CMAKE_CURRENT_BINARY_DIR}/images.stamp")
# DEPENDS takes targets (packing runs after them) and files (packing runs again when they change): a stamp
# file that the generator's own custom command writes makes a new drawing repack the archive. A folder that
# exists when CMake runs has its files tracked by itself.

set(ZORVAN_ARCHIVE "${CMAKE_BINARY_DIR}/data.cpt4")
set(ZORVAN_ARCHIVE_SEED 0x5EED2026)
if(ZORVAN_PICTURES_FROM)
    set(ZORVAN_ARCHIVE "${ZORVAN_PICTURES_FROM}/data.cpt4")
endif()

# The salt of the archive's key derivation, shared by the reader and the packer through a generated header.
set(ZORVAN_ARCHIVE_KEY_SALT "0x6A09E667" CACHE STRING "Salt of the resource archive's key derivation (32-bit, hex)")
string(LENGTH "${ZORVAN_ARCHIVE_KEY_SALT}" salt_length)
if(NOT ZORVAN_ARCHIVE_KEY_SALT MATCHES "^0[xX][0-9A-Fa-f]+$" OR salt_length GREATER 10)
    message(FATAL_ERROR "ZORVAN_ARCHIVE_KEY_SALT must be a 32-bit hexadecimal number such as 0x6A09E667")
endif()
if(ZORVAN_PICTURES_FROM)
    # This build reads an archive that build packed: with the same key.
    if(NOT EXISTS "${ZORVAN_PICTURES_FROM}/CMakeCache.txt")
        message(FATAL_ERROR "ZORVAN_PICTURES_FROM names no configured build: ${ZORVAN_PICTURES_FROM}")
    endif()
    load_cache("${ZORVAN_PICTURES_FROM}" READ_WITH_PREFIX PICTURES_FROM_ ZORVAN_ARCHIVE_KEY_SALT)
    if(NOT PICTURES_FROM_ZORVAN_ARCHIVE_KEY_SALT STREQUAL ZORVAN_ARCHIVE_KEY_SALT)
        message(FATAL_ERROR "${ZORVAN_PICTURES_FROM} packs its archive with the salt "
            "${PICTURES_FROM_ZORVAN_ARCHIVE_KEY_SALT}, this build reads with ${ZORVAN_ARCHIVE_KEY_SALT}")
    endif()
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/tklArchiveKeySetting.h.in"
    "${CMAKE_BINARY_DIR}/generated/tklib/tklArchiveKeySetting.h" @ONLY)

function(zorvan_archive_folder folder)
    if(ZORVAN_PICTURES_FROM)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    set_property(GLOBAL APPEND PROPERTY ZORVAN_ARCHIVE_FOLDERS "${folder}")
    set_property(GLOBAL APPEND PROPERTY ZORVAN_ARCHIVE_DEPENDS ${ARG_DEPENDS})
    if(IS_DIRECTORY "${folder}")
        file(GLOB_RECURSE files CONFIGURE_DEPENDS "${folder}/*")
        set_property(GLOBAL APPEND PROPERTY ZORVAN_ARCHIVE_DEPENDS ${files})
    endif()
endfunction()

# Runs once every directory has had its say (see the deferred call below).
function(zorvan_add_archive_step)
    if(ZORVAN_PICTURES_FROM)
        # Made by the other build, which must have been built first.
        add_custom_target(ZorvanArchive)
        return()
    endif()
    get_property(folders GLOBAL PROPERTY ZORVAN_ARCHIVE_FOLDERS)
    get_property(depends GLOBAL PROPERTY ZORVAN_ARCHIVE_DEPENDS)
    add_custom_command(OUTPUT "${ZORVAN_ARCHIVE}"
        COMMAND zorvan3-packer --scramble --seed ${ZORVAN_ARCHIVE_SEED} "${ZORVAN_ARCHIVE}" ${folders}
        DEPENDS zorvan3-packer ${depends}
        COMMENT "Packing the resource archive data.cpt4"
        VERBATIM)
    add_custom_target(ZorvanArchive ALL DEPENDS "${ZORVAN_ARCHIVE}")
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL zorvan_add_archive_step)
