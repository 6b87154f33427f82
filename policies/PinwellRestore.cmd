@echo off
rem Pinwell32's restore: puts back into the user's Quick Launch folder the
rem entries of the newest quarantine folder (PinwellQuarantineDays) that the
rem user folder lacks, never overwriting one it holds. For a logon script, or
rem a user's own prompt; it needs nothing that Windows does not have.
rem
rem   PinwellRestore.cmd [user folder]
rem
rem The user folder is by default %APPDATA%\Microsoft\Internet Explorer\Quick Launch;
rem the quarantine folders are those of %LOCALAPPDATA%\Norvane\Halvard\Pruned
rem named by a run's date and time ("2026-12-20 183012", then "2026-12-20 183012 (2)"),
rem the newest the latest of them. The quarantine is left as it is.
rem Exit code 0, also when there is nothing to put back; 1 when an entry could
rem not be copied.
setlocal EnableExtensions DisableDelayedExpansion
set "USERFOLDER=%~1"
if not defined USERFOLDER set "USERFOLDER=%APPDATA%\Microsoft\Internet Explorer\Quick Launch"
if not defined LOCALAPPDATA (
  echo Pinwell32 restore: no LOCALAPPDATA, nothing put back
  exit /b 0
)
set "PRUNED=%LOCALAPPDATA%\Norvane\Halvard\Pruned"
set "NEWEST="
rem The patterns of for stay unquoted, in the folder itself: the names have
rem spaces, and not every cmd takes a quoted pattern.
pushd "%PRUNED%" 2>nul && (
  for /d %%D in (*) do call :consider "%%D"
  popd
)
if not defined NEWEST (
  echo Pinwell32 restore: no quarantine folder in "%PRUNED%", nothing put back
  exit /b 0
)
set "FROM=%PRUNED%\%NEWEST%"
if not exist "%USERFOLDER%\" mkdir "%USERFOLDER%"
set /a RESTORED=0
set /a FAILED=0
rem Ordinary files first, by their own names; then every file (hidden and
rem system ones too) by the names that dir gives, skipping what is back.
pushd "%FROM%"
for %%F in (*) do call :restore "%%F"
for /f "delims=" %%F in ('dir /b /a:-d 2^>nul') do call :restore "%%F"
popd
echo Pinwell32 restore: %RESTORED% entries put back from "%FROM%" into "%USERFOLDER%", %FAILED% failed
if %FAILED% gtr 0 exit /b 1
exit /b 0

:consider
rem The name of a run's folder: a date, a space, six digits, and maybe " (n)"
rem when the name was taken. Compared by a key of one length, the date and
rem time then n in five digits (1 without it): cmd compares quoted texts of
rem different lengths by their quotes.
set "NAME=%~1"
if not "%NAME:~4,1%%NAME:~7,1%%NAME:~10,1%" == "-- " exit /b 0
if "%NAME:~16,1%" == "" exit /b 0
set "N=1"
if not "%NAME:~17%" == "" set "N=%NAME:~19%"
set "N=%N:)=%"
set "N=00000%N%"
set "KEY=%NAME:~0,10%_%NAME:~11,6%_%N:~-5%"
if not defined NEWEST goto :take
if "%KEY%" gtr "%NEWEST_KEY%" goto :take
exit /b 0
:take
set "NEWEST=%NAME%"
set "NEWEST_KEY=%KEY%"
exit /b 0

:restore
if exist "%USERFOLDER%\%~1" exit /b 0
if not exist "%FROM%\%~1" exit /b 0
xcopy "%FROM%\%~1" "%USERFOLDER%\" /h /k /y /q >nul 2>&1
if errorlevel 1 (
  echo Pinwell32 restore: cannot put back "%~1"
  set /a FAILED+=1
  exit /b 0
)
set /a RESTORED+=1
exit /b 0
