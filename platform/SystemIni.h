// The SYSTEM.INI of a fresh machine, which the prefix provisions on Linux and on Windows alike.
#pragma once

namespace platform {

// What a fresh Windows 98 machine carries in SYSTEM.INI, as far as anything here looks at it. The
// disk cache section is there but empty: a missing limit means "let the system decide", which is how a
// new machine starts. "386Enh" has neither a page buffer nor a swap-file policy, so both tweaks start
// off. Line ends are CRLF, as the file has on Windows; writes keep whatever a file uses.
// clang-format off
inline constexpr const char* kFreshSystemIni =
    "[boot]\r\n"
    "oemfonts.fon=vgaoem.fon\r\n"
    "fixedfon.fon=vgafix.fon\r\n"
    "fonts.fon=vgasys.fon\r\n"
    "386grabber=vgafull.3gr\r\n"
    "shell=Explorer.exe\r\n"
    "system.drv=system.drv\r\n"
    "drivers=mmsystem.dll power.drv\r\n"
    "user.exe=user.exe\r\n"
    "gdi.exe=gdi.exe\r\n"
    "sound.drv=mmsound.drv\r\n"
    "dibeng.drv=dibeng.dll\r\n"
    "display.drv=pnpdrvr.drv\r\n"
    "keyboard.drv=keyboard.drv\r\n"
    "mouse.drv=mouse.drv\r\n"
    "comm.drv=comm.drv\r\n"
    "\r\n"
    "[boot.description]\r\n"
    "keyboard.typ=Standard 101/102-Key Keyboard\r\n"
    "mouse.drv=Standard mouse\r\n"
    "display.drv=Standard Display Adapter (VGA)\r\n"
    "aspect=100,96,96\r\n"
    "\r\n"
    "[386Enh]\r\n"
    "ebios=*ebios\r\n"
    "woafont=dosapp.fon\r\n"
    "mouse=*vmouse, msmouse.vxd\r\n"
    "device=*dynapage\r\n"
    "device=*vcd\r\n"
    "device=*vpd\r\n"
    "device=*int13\r\n"
    "keyboard=*vkd\r\n"
    "display=*vdd,*vflatd\r\n"
    "MinSPs=16\r\n"
    "\r\n"
    "[NonWindowsApp]\r\n"
    "TTInitialSizes=4 5 6 7 8 9 10 11 12 13 14 15 16 18 20 22\r\n"
    "\r\n"
    "[vcache]\r\n"
    "\r\n"
    "[power.drv]\r\n"
    "\r\n"
    "[drivers]\r\n"
    "wavemapper=*.drv\r\n"
    "MSACM.imaadpcm=*.acm\r\n"
    "MSACM.msadpcm=*.acm\r\n"
    "\r\n"
    "[keyboard]\r\n"
    "keyboard.dll=\r\n"
    "oemansi.bin=\r\n"
    "subtype=\r\n"
    "type=4\r\n";
// clang-format on

}  // namespace platform
