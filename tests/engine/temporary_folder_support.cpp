// The file-system tests' temporary folder, built into the engine tests too.
#include "file_system/temporary_folder_support.cpp"
