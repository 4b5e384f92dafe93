#include "vocabulary/commands.h"

// The names a configuration file may bind keys to, in lookup order.
const CommandName commandNameTable[commandNameCount] = {
    {0x0101, "curLeft"},  {0x0102, "curRight"}, {0x0103, "curUp"},    {0x0104, "curDown"},
    {0x0105, "pageUp"},   {0x0106, "pageDown"}, {0x0107, "lineStrt"}, {0x0108, "lineEnd"},
    {0x0109, "fileStrt"}, {0x010A, "fileEnd"},  {0x010B, "Insert"},   {0x010C, "TabFwd"},
    {0x010D, "TabBak"},   {0x010E, "FwdSword"}, {0x010F, "FwdEword"}, {0x0110, "BakSword"},
    {0x0111, "BakEword"}, {0x0112, "addBmrk"},  {0x0113, "delBmrk"},  {0x0114, "nextBmrk"},
    {0x0115, "prevBmrk"}, {0x01FF, "dummy"},    {0x0201, "SelLeft"},  {0x0202, "SelRight"},
    {0x0203, "SelUp"},    {0x0204, "SelDown"},  {0x0205, "SelPgUp"},  {0x0206, "SelPgDn"},
    {0x0207, "SelHome"},  {0x0208, "SelEnd"},   {0x0301, "Delete"},   {0x0302, "BackSpc"},
    {0x0401, "Enter"},    {0x0402, "TabChar"},  {0x0501, "Cut"},      {0x0502, "Paste"},
    {0x0503, "Copy"},     {0x0504, "Clear"},    {0x0601, "Find"},     {0x0701, "Record"},
    {0x0702, "Replay"},   {0x0800, "escape"},   {0x0801, "command"},  {0x0802, "shell"},
    {0x0811, "goto"},     {0x0812, "cmdFind"},  {0x0813, "cmdChang"}, {0x0814, "cmdBox"},
    {0x0815, "cmdFlip"},  {0x0821, "editpst"},  {0x0901, "Undo"},     {0x0902, "Redo"},
    {0x1007, "NextFile"}, {0xE000, "menu1"},    {0xE001, "menu2"},    {0xE002, "menu3"},
    {0xE003, "menu4"},    {0xFFFD, "ConfExit"}, {0xFFFE, "SaveExit"}, {0xFFFF, "Exit"},
};
