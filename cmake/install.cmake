# "cmake --install" (and "make install") puts the game where a desktop finds
# it: the executable in bin/, the data set in share/dorvane/, a desktop entry
# and its icon. The installed game looks for its data beside its bin folder
# when none sits beside the executable, so it runs from any working folder.
include(GNUInstallDirs)

set(DV_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/dorvane)
file(RELATIVE_PATH data_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/dorvane)
target_compile_definitions(dv_core PRIVATE DV_INSTALLED_DATA_FROM_BIN="${data_from_bin}")

install(TARGETS dorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Everything the generator and the line learning wrote, without the
# executable and the generator's stamp and scratch folder.
install(DIRECTORY ${DV_GAME_DIR}/ DESTINATION ${DV_INSTALL_DATA_DIR}
        PATTERN ".*" EXCLUDE
        PATTERN "dorvane" EXCLUDE)

foreach(size ${DV_ICON_SIZES})
  install(FILES ${DV_ICON_DIR}/dorvane-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME dorvane.png)
endforeach()

# The desktop entry names the executable by its full path, as it stands once
# installed: the prefix is only known at install time ("--prefix").
file(READ ${CMAKE_SOURCE_DIR}/app/dorvane.desktop.in DV_DESKTOP_TEMPLATE)
install(CODE "
  set(DV_EXECUTABLE \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/dorvane\")
  string(CONFIGURE [=[${DV_DESKTOP_TEMPLATE}]=] entry @ONLY)
  set(target \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/dorvane.desktop\")
  message(STATUS \"Installing: \${target}\")
  file(WRITE \"\${target}\" \"\${entry}\")
")
