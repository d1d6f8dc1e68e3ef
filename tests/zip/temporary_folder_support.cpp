// The file-system tests' temporary folder, built into the Zip tests too.
#include "file_system/temporary_folder_support.cpp"
