# Registers KAVRODAY.BAT with the Task Scheduler: once a day at a random
# moment within half an hour after 04:15, whether you are logged on or
# not, as soon as it can be after a missed run, and on battery too.
# Put your LORD folder in place of C:\BBS\LORD below, then run this in a
# PowerShell window opened with "Run as administrator":
#   powershell -ExecutionPolicy Bypass -File "C:\BBS\LORD\KAVRODAY.PS1"
# Run again, it replaces the task. The task runs as you, without your
# password, so it reaches no network share (KAVRO.DOC, section 3).
$folder = 'C:\BBS\LORD'
$me = [Security.Principal.WindowsIdentity]::GetCurrent()
$role = [Security.Principal.WindowsBuiltInRole]::Administrator
if (-not ([Security.Principal.WindowsPrincipal]$me).IsInRole($role)) {
    Write-Host 'KAVRODAY.PS1 must run as administrator: open PowerShell'
    Write-Host 'with "Run as administrator" and run it there again.'
    exit 1
}
# cmd takes the outer quotes off and keeps those of the path.
$bat = Join-Path $folder 'KAVRODAY.BAT'
$run = New-ScheduledTaskAction -Execute cmd.exe -Argument "/c `"`"$bat`"`""
$day = New-ScheduledTaskTrigger -Daily -At 04:15 -RandomDelay 00:30:00
$how = New-ScheduledTaskSettingsSet -StartWhenAvailable `
    -AllowStartIfOnBatteries -DontStopIfGoingOnBatteries
$who = New-ScheduledTaskPrincipal -UserId $me.Name -LogonType S4U
Register-ScheduledTask -TaskName "KAVRO news" -Action $run `
    -Trigger $day -Settings $how -Principal $who -Force
