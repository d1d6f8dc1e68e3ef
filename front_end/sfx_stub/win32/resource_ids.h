/* Control ids of the stub's dialog templates, shared by the resource
   script and the window procedures (plain macros: windres reads this too). */
#pragma once

#define IDC_EXTRACT_TO_LABEL 1018
#define IDC_DESTINATION_EDIT 1007
#define IDC_BROWSE 1008
#define IDC_PROGRESS_LABEL 1019
#define IDC_PROGRESS_NAME 1020
#define IDC_PROGRESS_BAR_PLACE 1010
#define IDC_PROGRESS_NOTICE 1021
#define IDC_PASSWORD_EDIT 1022
#define IDC_PROGRESS_BAR 2000
#define IDC_CONFIRMATION_TEXT 1023
#define IDC_LICENCE_TEXT 1024
#define IDC_FINISH_TEXT 1025
#define IDC_OPEN_FOLDER 1026
