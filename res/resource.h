// Identifiers of the dialog, its controls and the images; shared by the resource script and
// the code.
#pragma once

#define IDC_GENERATE 100
#define IDC_EXIT 101
#define IDC_OUTPUT 102
#define IDC_TO_CLIPBOARD 103
#define IDC_MESSAGE 104
#define IDC_MESSAGE_LABEL 105
#define IDC_AUTHOR 106
#define IDC_MARK 107

#define IDB_MARK 200
#define IDI_APP_LARGE 400
#define IDI_APP_SMALL 500
