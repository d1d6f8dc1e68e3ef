// The file-system tests' temporary folder, built into the front end tests too.
#include "file_system/temporary_folder_support.cpp"
