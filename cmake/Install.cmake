# Desktop integration: `cmake --install` puts the program's files where the freedesktop
# conventions expect them.

set(PLENWICK_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/plenwick/Data)

if(TARGET plenwick_app)
  # Installed, the program finds its sample puzzles relative to its own folder, so the whole
  # tree may be moved to another prefix.
  file(RELATIVE_PATH PLENWICK_DATA_FROM_PROGRAM
    ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${PLENWICK_INSTALL_DATA_DIR})
  target_compile_definitions(plenwick_app PRIVATE
    PLENWICK_DATA_FROM_PROGRAM="${PLENWICK_DATA_FROM_PROGRAM}")
endif()

# Globbed so that puzzles and icons added later are picked up by the next build.
file(GLOB PLENWICK_PUZZLES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/Data/*.qxv ${PROJECT_SOURCE_DIR}/Data/*.QXV ${PROJECT_SOURCE_DIR}/Data/*.puz
  ${PROJECT_SOURCE_DIR}/Data/*.ipuz ${PROJECT_SOURCE_DIR}/Data/*.jpz)
install(FILES ${PLENWICK_PUZZLES} DESTINATION ${PLENWICK_INSTALL_DATA_DIR})

install(FILES ${PROJECT_SOURCE_DIR}/resources/quarnel-plenwick.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/quarnel-plenwick-mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME quarnel-plenwick.xml)

# Whichever sizes exist: every <N>x<N>/apps and scalable/apps of the hicolor theme.
file(GLOB PLENWICK_ICONS CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/resources/icons
  ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/*/apps/quarnel-plenwick.png
  ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/*/apps/quarnel-plenwick.svg)
foreach(icon IN LISTS PLENWICK_ICONS)
  get_filename_component(icon_dir ${icon} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/${icon}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/${icon_dir})
endforeach()

configure_file(${PROJECT_SOURCE_DIR}/resources/com.quarnel.Plenwick.metainfo.xml.in
  ${PROJECT_BINARY_DIR}/com.quarnel.Plenwick.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/com.quarnel.Plenwick.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

if(PLENWICK_BUILD_TESTS AND TARGET plenwick)
  add_test(NAME InstallTree.ValidatesAndRegistersTheMimeType
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/install_test.sh ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR})
  set_tests_properties(InstallTree.ValidatesAndRegistersTheMimeType PROPERTIES LABELS e2e)
endif()
