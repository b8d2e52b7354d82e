# Widget-layer sources of the engine beyond the message boxes and dialog units.
list(APPEND KESTRUNE_WIDGET_SOURCES source/ui/promptforfilename.cpp)
