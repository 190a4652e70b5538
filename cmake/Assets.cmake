# The asset cook: SVG sources under assets/ become the PNG atlases and images the game loads.
#   assets/sprites/<sheet>/*.svg  → ${PLOVENDA_COOKED_DIR}/sheets/<sheet>.png + <sheet>.json
#   assets/images/*.svg|*.png     → ${PLOVENDA_COOKED_DIR}/images/<name>.png
#   assets/fonts/*.svg            → ${PLOVENDA_COOKED_DIR}/fonts/<name>.png (glyph strips, font pages)
#   assets/fonts/*.fnt            → copied beside their cooked pages
# Globs re-run on configure (CONFIGURE_DEPENDS), so a new SVG or sheet folder is picked up by the
# next build; an edited SVG re-cooks only its own sheet or image.

add_executable(atlas-cook ${CMAKE_SOURCE_DIR}/tools/atlas-cook/main.cpp)
target_link_libraries(atlas-cook PRIVATE PkgConfig::SDL2 PkgConfig::SDL2_IMAGE nlohmann_json::nlohmann_json)

set(_cooked_outputs)

# Sprite sheets: one atlas per folder.
file(GLOB _sheet_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${PLOVENDA_ASSET_DIR}/sprites/*)
foreach(_dir ${_sheet_dirs})
  if(NOT IS_DIRECTORY ${_dir})
    continue()
  endif()
  get_filename_component(_sheet ${_dir} NAME)
  file(GLOB _svgs CONFIGURE_DEPENDS ${_dir}/*.svg)
  if(NOT _svgs)
    continue()
  endif()
  set(_png ${PLOVENDA_COOKED_DIR}/sheets/${_sheet}.png)
  set(_json ${PLOVENDA_COOKED_DIR}/sheets/${_sheet}.json)
  add_custom_command(
    OUTPUT ${_png} ${_json}
    COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy $<TARGET_FILE:atlas-cook> sheet ${_dir}
            ${PLOVENDA_COOKED_DIR}/sheets
    DEPENDS atlas-cook ${_svgs}
    COMMENT "Cooking sprite sheet ${_sheet}"
    VERBATIM)
  list(APPEND _cooked_outputs ${_png} ${_json})
endforeach()

# Whole images and font pictures: one PNG each.
function(_plovenda_cook_images subdir)
  file(GLOB _sources CONFIGURE_DEPENDS ${PLOVENDA_ASSET_DIR}/${subdir}/*.svg ${PLOVENDA_ASSET_DIR}/${subdir}/*.png)
  set(_outs)
  foreach(_src ${_sources})
    get_filename_component(_name ${_src} NAME_WE)
    set(_out ${PLOVENDA_COOKED_DIR}/${subdir}/${_name}.png)
    add_custom_command(
      OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy $<TARGET_FILE:atlas-cook> image ${_src} ${_out}
      DEPENDS atlas-cook ${_src}
      COMMENT "Cooking ${subdir}/${_name}.png"
      VERBATIM)
    list(APPEND _outs ${_out})
  endforeach()
  set(_cooked_outputs ${_cooked_outputs} ${_outs} PARENT_SCOPE)
endfunction()
_plovenda_cook_images(images)
_plovenda_cook_images(fonts)

# Bitmap font descriptions travel with their cooked pages.
file(GLOB _fnts CONFIGURE_DEPENDS ${PLOVENDA_ASSET_DIR}/fonts/*.fnt)
foreach(_fnt ${_fnts})
  get_filename_component(_name ${_fnt} NAME)
  set(_out ${PLOVENDA_COOKED_DIR}/fonts/${_name})
  add_custom_command(
    OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E copy ${_fnt} ${_out}
    DEPENDS ${_fnt}
    COMMENT "Copying fonts/${_name}"
    VERBATIM)
  list(APPEND _cooked_outputs ${_out})
endforeach()

add_custom_target(cooked_assets ALL DEPENDS ${_cooked_outputs})
