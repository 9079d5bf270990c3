# The article grid's widgets: the header with filter buttons, the filter row,
# the list of a filter button's values, the rows with the indicator column and
# the group-by box. They know Qt's item models and the filter's text rules
# only, not the article list.
add_library(wtarvel_grid_widgets STATIC
  FilterRow.cpp
  FilterRow.h
  FilterValuesPopup.cpp
  FilterValuesPopup.h
  GridHeaderView.cpp
  GridHeaderView.h
  GridTreeView.cpp
  GridTreeView.h
  GroupByBox.cpp
  GroupByBox.h)
set_target_properties(wtarvel_grid_widgets PROPERTIES AUTOMOC ON)
target_include_directories(wtarvel_grid_widgets PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(wtarvel_grid_widgets PUBLIC wtarvel_grid Qt6::Widgets)

wtarvel_add_test(grid_widgets_test
  SOURCES GridWidgets_test.cpp FilterValuesPopup_test.cpp
  LIBS wtarvel_grid_widgets Qt6::Test)
