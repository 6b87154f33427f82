# Test fixture: the package source of release 1.1.0 as main shipped it
# (at 03306b7), kept unchanged, so that the package test upgrades from that
# release's package, whose repair given RUNATLOGON rewrote the stored choice
# and left the Run value as it was. tests/deploy/CMakeLists.txt builds it with
# an exe of its own bytes and that release's values.
#
# Builds one Pinwell32 package, for packaging/Package.cmake, in the folder
# where Pinwell32.exe and Pinwell32.ico are staged:
#
#   cmake -DWIXL=<wixl> -DMSIBUILD=<msibuild> -DWXS=<Pinwell32.wxs> -DOUTPUT=<file.msi>
#         -DPRODUCT_NAME=<name> -DMAKER=<maker> -DRELEASE=<major.minor.build>
#         -DPRODUCT_CODE=<GUID> -DUPGRADE_CODE=<GUID> -DCOMMENTS=<text>
#         -DFILE_VERSION=<a.b.c.d> -P BuildPackage.cmake
#
# The package code is derived from everything the package is made of (the
# staged files, the WiX source, this script and the values above), so that
# two builds of one commit give the same one and any change gives another.
foreach(name WIXL MSIBUILD WXS OUTPUT PRODUCT_NAME MAKER RELEASE PRODUCT_CODE UPGRADE_CODE
        COMMENTS FILE_VERSION)
  if(NOT DEFINED ${name} OR "${${name}}" STREQUAL "")
    message(FATAL_ERROR "BuildPackage.cmake: ${name} is not set")
  endif()
endforeach()

set(made_of "${PRODUCT_NAME}|${MAKER}|${RELEASE}|${PRODUCT_CODE}|${UPGRADE_CODE}|${COMMENTS}|${FILE_VERSION}")
foreach(file Pinwell32.exe Pinwell32.ico ${WXS} ${CMAKE_CURRENT_LIST_FILE})
  file(SHA256 ${file} hash)
  string(APPEND made_of "|${hash}")
endforeach()
string(SHA256 made_of "${made_of}")
string(UUID package_code NAMESPACE ${PRODUCT_CODE} NAME ${made_of} TYPE SHA1 UPPER)

file(REMOVE ${OUTPUT})
execute_process(
  COMMAND ${WIXL} --arch x86 -D ProductName=${PRODUCT_NAME} -D Manufacturer=${MAKER}
          -D Release=${RELEASE} -D ProductCode=${PRODUCT_CODE} -D UpgradeCode=${UPGRADE_CODE}
          -D Comments=${COMMENTS} -D Exe=Pinwell32.exe -D Icon=Pinwell32.ico -o ${OUTPUT} ${WXS}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wixl failed on ${WXS}")
endif()

# SQL for what wixl does not write:
#  - the File table's version and language of Pinwell32.exe, those of its
#    version information, so that Windows Installer treats it as a versioned
#    file, and no file hash, which is for unversioned files only;
#  - the short names of the file and of its folder (Norvane is one);
#  - the event source's key removed whole on uninstall: a Registry row named
#    "-" with no value;
#  - the Run value's component installed unless RUNATLOGON is 0, and
#    RUNATLOGON among the properties that a managed install takes from the
#    command line.
set(event_source "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Pinwell32")
set(fixes
    "UPDATE `File` SET `Version` = '${FILE_VERSION}', `Language` = '1036', `FileName` = 'PINWEL~1.EXE|Pinwell32.exe' WHERE `File` = 'Pinwell32.exe'"
    "DELETE FROM `MsiFileHash` WHERE `File_` = 'Pinwell32.exe'"
    "UPDATE `Directory` SET `DefaultDir` = 'PINWEL~1|Pinwell32' WHERE `Directory` = 'INSTALLFOLDER'"
    "INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Component_`) VALUES ('EventSourceKey', 2, '${event_source}', '-', 'Program')"
    "UPDATE `Component` SET `Condition` = 'RUNATLOGON <> \"0\"' WHERE `Component` = 'RunAtLogon'")
set(args)
foreach(fix IN LISTS fixes)
  list(APPEND args -q ${fix})
endforeach()
# Arguments with a semicolon stay quoted here, out of any CMake list: the
# secure properties and the summary information (its subject as wixl writes
# it, and the package code).
execute_process(COMMAND ${MSIBUILD} ${OUTPUT} ${args}
                -q "UPDATE `Property` SET `Value` = 'OLDERPRODUCTFOUND;NEWERPRODUCTFOUND;RUNATLOGON' WHERE `Property` = 'SecureCustomProperties'"
                -s "${PRODUCT_NAME} ${RELEASE}" ${MAKER} "Intel;1033" "{${package_code}}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "msibuild failed on ${OUTPUT}")
endif()
