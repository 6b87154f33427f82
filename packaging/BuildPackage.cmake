# Builds one Pinwell32 package, for packaging/Package.cmake, in the folder
# where Pinwell32.exe and Pinwell32.ico are staged:
#
#   cmake -DWIXL=<wixl> -DMSIBUILD=<msibuild> -DPYTHON=<python3> -DWXS=<Pinwell32.wxs>
#         -DOUTPUT=<file.msi> -DPRODUCT_NAME=<name> -DMAKER=<maker>
#         -DRELEASE=<major.minor.build> -DUPGRADE_CODE=<GUID>
#         -DCOMMENTS=<text> -DFILE_VERSION=<a.b.c.d> -P BuildPackage.cmake
#
# The product code and the package code are derived from everything the
# package is made of (the staged files, the exe as it ships, signed or not,
# the WiX source, this script and the values above), the product code with
# the release: two builds of one commit give the same codes, and two packages
# with different contents never share a product code, a signed build and
# the unsigned one of the same release included.
# The package holds no time of the build: the staged files, whose times the
# cabinet keeps (in the time zone wixl runs in, here UTC), and the summary
# information's times are all set to one fixed time, so that two builds of one
# commit give the same package byte for byte.
foreach(name WIXL MSIBUILD PYTHON WXS OUTPUT PRODUCT_NAME MAKER RELEASE UPGRADE_CODE COMMENTS
        FILE_VERSION)
  if(NOT DEFINED ${name} OR "${${name}}" STREQUAL "")
    message(FATAL_ERROR "BuildPackage.cmake: ${name} is not set")
  endif()
endforeach()

set(made_of "${PRODUCT_NAME}|${MAKER}|${RELEASE}|${UPGRADE_CODE}|${COMMENTS}|${FILE_VERSION}")
foreach(file Pinwell32.exe Pinwell32.ico ${WXS} ${CMAKE_CURRENT_LIST_FILE})
  file(SHA256 ${file} hash)
  string(APPEND made_of "|${hash}")
endforeach()
string(SHA256 made_of "${made_of}")
string(UUID product_code NAMESPACE ${UPGRADE_CODE} NAME "Pinwell32-${RELEASE}-${made_of}"
       TYPE SHA1 UPPER)
string(UUID package_code NAMESPACE ${product_code} NAME ${made_of} TYPE SHA1 UPPER)

# 2000-01-01 00:00:00 UTC.
set(fixed_time 946684800)
execute_process(
  COMMAND ${PYTHON} -c "import os, sys; [os.utime(f, (int(sys.argv[1]),) * 2) for f in sys.argv[2:]]"
          ${fixed_time} Pinwell32.exe Pinwell32.ico
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Cannot set the times of the staged files")
endif()

file(REMOVE ${OUTPUT})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${WIXL} --arch x86 -D ProductName=${PRODUCT_NAME} -D Manufacturer=${MAKER}
          -D Release=${RELEASE} -D ProductCode=${product_code} -D UpgradeCode=${UPGRADE_CODE}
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
#    removed by an uninstall whatever RUNATLOGON is (a component whose
#    condition is false is left alone); RUNATLOGON among the properties that
#    a managed install takes from the command line;
#  - the Run value removed whenever the program's component is installed
#    (RemoveRegistryValues comes before WriteRegistryValues), so that only
#    the Run value's component, by the choice, writes it again;
#  - the upgrade's removal range ending at this release inclusive, which
#    wixl leaves out (IncludeMaximum): the range is the row's key, so the
#    row is written anew.
set(event_source "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Pinwell32")
set(fixes
    "UPDATE `File` SET `Version` = '${FILE_VERSION}', `Language` = '1036', `FileName` = 'PINWEL~1.EXE|Pinwell32.exe' WHERE `File` = 'Pinwell32.exe'"
    "DELETE FROM `MsiFileHash` WHERE `File_` = 'Pinwell32.exe'"
    "UPDATE `Directory` SET `DefaultDir` = 'PINWEL~1|Pinwell32' WHERE `Directory` = 'INSTALLFOLDER'"
    "INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Component_`) VALUES ('EventSourceKey', 2, '${event_source}', '-', 'Program')"
    "UPDATE `Component` SET `Condition` = 'RUNATLOGON <> \"0\" OR REMOVE ~= \"ALL\"' WHERE `Component` = 'RunAtLogon'"
    "CREATE TABLE `RemoveRegistry` (`RemoveRegistry` CHAR(72) NOT NULL, `Root` SHORT NOT NULL, `Key` CHAR(255) NOT NULL LOCALIZABLE, `Name` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `RemoveRegistry`)"
    "INSERT INTO `RemoveRegistry` (`RemoveRegistry`, `Root`, `Key`, `Name`, `Component_`) VALUES ('StaleRunValue', 2, 'Software\\Microsoft\\Windows\\CurrentVersion\\Run', 'Pinwell32', 'Program')"
    "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'OLDERPRODUCTFOUND'"
    "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMin`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('{${UPGRADE_CODE}}', '0.0.0', '${RELEASE}', 768, 'OLDERPRODUCTFOUND')")
set(args)
foreach(fix IN LISTS fixes)
  list(APPEND args -q ${fix})
endforeach()
# Arguments with a semicolon stay quoted here, out of any CMake list: the
# secure properties and the summary information (its subject as wixl writes
# it, and the package code).
execute_process(COMMAND ${MSIBUILD} ${OUTPUT} ${args}
                -q "UPDATE `Property` SET `Value` = 'OLDERPRODUCTFOUND;NEWERPRODUCTFOUND;RELEASEBEFORE120FOUND;RUNATLOGON' WHERE `Property` = 'SecureCustomProperties'"
                -s "${PRODUCT_NAME} ${RELEASE}" ${MAKER} "Intel;1033" "{${package_code}}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "msibuild failed on ${OUTPUT}")
endif()
execute_process(
  COMMAND ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/set_summary_times.py ${OUTPUT} ${fixed_time}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "Cannot set the summary information's times of ${OUTPUT}")
endif()
