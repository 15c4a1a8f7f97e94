#include "core/update/update_handoff_scripts.h"

namespace nurv {

const std::string& powerShellHandoffScript() {
    static const std::string text = R"PS1($ErrorActionPreference = 'Stop'
$appDir = $env:KR_APP_DIR
$exeName = $env:KR_EXE_NAME
$scriptPath = $env:KR_PS_SCRIPT
$targetVersion = $env:KR_TARGET_VERSION
$markerCopy = $null

function Get-Stamp { return (Get-Date).ToString('yyyy-MM-ddTHH:mm:ss') }
function Get-LogDir {
  foreach ($candidate in @($env:TEMP, $env:LOCALAPPDATA)) {
    if ($candidate -and $candidate.Trim() -and (Test-Path -LiteralPath $candidate -PathType Container)) { return $candidate }
  }
  return $appDir
}
$logDir = Get-LogDir
$logPath = Join-Path $logDir 'karisto_update.log'
$setupLogPath = Join-Path $logDir 'karisto_setup_update.log'

function Write-Log([string]$message) {
  try { Add-Content -LiteralPath $logPath -Value ((Get-Stamp) + '  ' + $message) -Encoding UTF8 } catch {}
}
function Set-State([string]$state, [bool]$required = $false) {
  try {
    if (-not $env:KR_STATE_PATH) { throw 'state path is missing' }
    Set-Content -LiteralPath $env:KR_STATE_PATH -Value ((Get-Stamp) + '  ' + $state) -Encoding UTF8
  } catch {
    if ($required) { throw }
  }
}
function Get-ExePath { return (Join-Path $appDir $exeName) }
function Test-AppRunning {
  $exePath = Get-ExePath
  $name = [System.IO.Path]::GetFileNameWithoutExtension($exeName)
  foreach ($process in @(Get-Process -Name $name -ErrorAction SilentlyContinue)) {
    try { if ($process.Path -and ($process.Path -ieq $exePath)) { return $true } } catch {}
  }
  return $false
}
function Wait-App([int]$seconds) {
  $attempts = [Math]::Max(1, $seconds * 4)
  for ($i = 0; $i -lt $attempts; $i++) {
    if (Test-AppRunning) { return $true }
    Start-Sleep -Milliseconds 250
  }
  return $false
}
function Start-App([string]$label) {
  $exePath = Get-ExePath
  if (-not (Test-Path -LiteralPath $exePath)) { throw ('exe missing: ' + $exePath) }
  Write-Log ('starting app ' + $label + ' path=' + $exePath)
  try {
    $started = Start-Process -FilePath $exePath -WorkingDirectory $appDir -PassThru
    if (Wait-App 10) { Write-Log ('app start alive pid=' + $started.Id); return }
    Write-Log 'primary app start did not stay alive'
  } catch {
    Write-Log ('primary app start failed: ' + $_.Exception.Message)
  }
  Write-Log 'trying explorer fallback start'
  try {
    Start-Process -FilePath 'explorer.exe' -ArgumentList ('"' + $exePath + '"') | Out-Null
    if (-not (Wait-App 10)) { throw 'app did not stay running after explorer fallback' }
  } catch {
    Write-Log ('explorer fallback failed: ' + $_.Exception.Message)
    throw
  }
}
function Ensure-AppRunning([string]$label) {
  if (Test-AppRunning) { Write-Log ('app already running after ' + $label); return }
  $launcher = Join-Path $appDir 'Karisto_Launcher.ps1'
  $systemPowerShell = ''
  if ($env:SystemRoot) { $systemPowerShell = Join-Path $env:SystemRoot 'System32\WindowsPowerShell\v1.0\powershell.exe' }
  if ((Test-Path -LiteralPath $launcher) -and $systemPowerShell -and (Test-Path -LiteralPath $systemPowerShell)) {
    Write-Log ('starting launcher after ' + $label)
    Start-Process -FilePath $systemPowerShell -WorkingDirectory $appDir -ArgumentList @('-NoProfile', '-NonInteractive', '-ExecutionPolicy', 'Bypass', '-WindowStyle', 'Hidden', '-File', ('"' + $launcher + '"'), '-SkipUpdateCheck') | Out-Null
    if (Wait-App 20) { Write-Log ('launcher restart verified after ' + $label); return }
    Write-Log ('launcher did not start app after ' + $label + '; using direct fallback')
  }
  Start-App $label
}
function Prepare-MarkerCheck {
  $marker = Join-Path $appDir 'karisto_update_version.txt'
  $copy = Join-Path $appDir 'karisto_update_version.before_update.txt'
  try { Remove-Item -LiteralPath $copy -Force -ErrorAction Stop } catch {}
  if (Test-Path -LiteralPath $marker) {
    Copy-Item -LiteralPath $marker -Destination $copy -Force
    Remove-Item -LiteralPath $marker -Force
  }
  return $copy
}
function Check-Marker {
  if (-not $targetVersion) { throw 'target version is missing' }
  $marker = Join-Path $appDir 'karisto_update_version.txt'
  if (-not (Test-Path -LiteralPath $marker)) { throw ('installer did not write version marker in target dir: ' + $appDir) }
  $found = ((Get-Content -LiteralPath $marker -TotalCount 1) + '').Trim()
  if ($found -ne $targetVersion) { throw ('installed version marker mismatch expected=' + $targetVersion + ' actual=' + $found) }
}
function Restore-Marker {
  $marker = Join-Path $appDir 'karisto_update_version.txt'
  $copy = Join-Path $appDir 'karisto_update_version.before_update.txt'
  if (Test-Path -LiteralPath $copy) {
    Copy-Item -LiteralPath $copy -Destination $marker -Force
    Remove-Item -LiteralPath $copy -Force
    Write-Log 'restored previous version marker after failed setup'
  } elseif (Test-Path -LiteralPath $marker) {
    try { Remove-Item -LiteralPath $marker -Force -ErrorAction Stop } catch {}
  }
}
function Release-AppFiles([int]$appPid) {
  try {
    try { Wait-Process -Id $appPid -Timeout 90 -ErrorAction SilentlyContinue } catch {}
    $exePath = Get-ExePath
    $name = [System.IO.Path]::GetFileNameWithoutExtension($exeName)
    foreach ($process in @(Get-Process -Name $name -ErrorAction SilentlyContinue)) {
      if ($process.Path -and ($process.Path -ieq $exePath)) {
        Write-Log ('stopping stale app pid=' + $process.Id)
        Stop-Process -Id $process.Id -Force
        try { Wait-Process -Id $process.Id -Timeout 10 -ErrorAction SilentlyContinue } catch {}
      }
    }
  } catch {
    Write-Log ('stop stale app skipped: ' + $_.Exception.Message)
  }
}
function Get-Sha256([string]$path) {
  return (Get-FileHash -LiteralPath $path -Algorithm SHA256).Hash.ToLowerInvariant()
}
function Copy-LogTo([string]$folder) {
  try { Copy-Item -LiteralPath $logPath -Destination (Join-Path $folder 'karisto_update.log') -Force } catch {}
}
function Remove-Script {
  try { if ($scriptPath) { Remove-Item -LiteralPath $scriptPath -Force -ErrorAction Stop } } catch {}
}

try {
  $appPid = [int]$env:KR_APP_PID
  $setupPath = $env:KR_SETUP_PATH
  $setupSha256 = ($env:KR_SETUP_SHA256 + '').Trim().ToLowerInvariant()
  Write-Log ('start pid=' + $appPid + ' setup=' + $setupPath + ' dir=' + $appDir + ' exe=' + $exeName + ' target=' + $targetVersion)
  if (-not $setupPath -or -not (Test-Path -LiteralPath $setupPath)) { throw ('setup missing: ' + $setupPath) }
  if (-not $targetVersion) { throw 'target version is missing' }
  if ($setupSha256 -notmatch '^[0-9a-f]{64}$') { throw 'setup checksum is missing' }
  $appDir = (Resolve-Path -LiteralPath $appDir).Path
  $setupPath = (Resolve-Path -LiteralPath $setupPath).Path
  $currentExe = Get-ExePath
  if (-not (Test-Path -LiteralPath $currentExe)) { throw ('current app exe missing: ' + $currentExe) }
  Set-State 'ready for parent exit' $true
  Release-AppFiles $appPid
  Start-Sleep -Milliseconds 800
  $markerCopy = Prepare-MarkerCheck
  $actualSha256 = Get-Sha256 $setupPath
  if ($actualSha256 -ne $setupSha256) { throw ('setup checksum mismatch expected=' + $setupSha256 + ' actual=' + $actualSha256) }
  $setupArgs = @('/VERYSILENT', '/SUPPRESSMSGBOXES', '/NORESTART', '/CLOSEAPPLICATIONS', ('/DIR="' + $appDir + '"'), ('/LOG="' + $setupLogPath + '"'))
  Write-Log ('running setup ' + $setupPath + ' ' + ($setupArgs -join ' '))
  $setup = Start-Process -FilePath $setupPath -ArgumentList $setupArgs -WorkingDirectory $appDir -Wait -PassThru
  $exitCode = $setup.ExitCode
  Write-Log ('setup exit=' + $exitCode)
  if ($exitCode -ne 0) { throw ('setup failed exit ' + $exitCode) }
  Check-Marker
  try { Remove-Item -LiteralPath $markerCopy -Force -ErrorAction Stop } catch {}
  Set-State 'setup completed and version verified'
  Ensure-AppRunning 'updated'
  Write-Log 'app restart requested ok'
  Set-State 'restart requested'
  Copy-LogTo $appDir
  Remove-Script
} catch {
  $message = $_.Exception.Message
  Write-Log ('ERROR: ' + $message)
  Set-State ('error: ' + $message)
  if ($markerCopy) {
    try { Restore-Marker } catch { Write-Log ('version marker restore failed: ' + $_.Exception.Message) }
  }
  Copy-LogTo $env:KR_APP_DIR
  try {
    $appDir = $env:KR_APP_DIR
    $exeName = $env:KR_EXE_NAME
    Ensure-AppRunning 'old-after-error'
    Write-Log 'old app relaunch requested after error'
  } catch {
    Write-Log ('relaunch failed: ' + $_.Exception.Message)
  }
  Remove-Script
}
)PS1";
    return text;
}

const std::string& posixHandoffScript() {
    static const std::string text = R"SH(#!/bin/sh
# Installs a verified update outside the application and restarts it.
app_dir="$KR_APP_DIR"
exe_name="$KR_EXE_NAME"
script_path="$KR_PS_SCRIPT"
target_version="$KR_TARGET_VERSION"
marker_copy=""
wait_parent="${KR_WAIT_PARENT_SECONDS:-90}"
wait_alive="${KR_WAIT_ALIVE_SECONDS:-10}"
wait_launcher="${KR_WAIT_LAUNCHER_SECONDS:-20}"
wait_stop="${KR_WAIT_STOP_SECONDS:-10}"
poll="${KR_POLL_SECONDS:-0.25}"
settle="${KR_SETTLE_SECONDS:-0.8}"

stamp() { date '+%Y-%m-%dT%H:%M:%S'; }
log_dir=""
for candidate in "$TEMP" "$TMPDIR" "$LOCALAPPDATA"; do
  if [ -n "$candidate" ] && [ -d "$candidate" ]; then log_dir="$candidate"; break; fi
done
[ -n "$log_dir" ] || log_dir="$app_dir"
log_path="$log_dir/karisto_update.log"
setup_log_path="$log_dir/karisto_setup_update.log"

write_log() { printf '%s  %s\n' "$(stamp)" "$1" >> "$log_path" 2>/dev/null || true; }
# set_state TEXT [required]
set_state() {
  if [ -z "$KR_STATE_PATH" ]; then
    [ -n "$2" ] && { error_message="state path is missing"; return 1; }
    return 0
  fi
  if ! printf '%s  %s\n' "$(stamp)" "$1" > "$KR_STATE_PATH" 2>/dev/null; then
    [ -n "$2" ] && { error_message="cannot write state file: $KR_STATE_PATH"; return 1; }
  fi
  return 0
}
exe_path() { printf '%s/%s' "$app_dir" "$exe_name"; }
# Pids of the processes that run the executable itself: their exe link in
# /proc leads to the executable's file (same device and inode). A process
# that only has the path among its arguments is another program.
app_pids() {
  exe_id="$(stat -L -c '%d %i' -- "$(exe_path)" 2>/dev/null)"
  [ -n "$exe_id" ] || return 0
  stat -L -c '%d %i %n' /proc/[0-9]*/exe 2>/dev/null | while read -r dev ino link; do
    [ "$dev $ino" = "$exe_id" ] || continue
    pid="${link#/proc/}"; printf '%s\n' "${pid%/exe}"
  done
  return 0
}
file_sha256() {
  if command -v sha256sum >/dev/null 2>&1; then sha256sum < "$1"
  elif command -v shasum >/dev/null 2>&1; then shasum -a 256 < "$1"
  else openssl dgst -sha256 -r < "$1"
  fi | cut -d ' ' -f 1 | tr 'A-F' 'a-f'
}
app_running() { [ -n "$(app_pids)" ]; }
attempts_for() { n=$(($1 * 4)); [ "$n" -lt 1 ] && n=1; printf '%s' "$n"; }
wait_app() {
  n=$(attempts_for "$1"); i=0
  while [ "$i" -lt "$n" ]; do
    app_running && return 0
    sleep "$poll"; i=$((i + 1))
  done
  return 1
}
start_app() {
  path="$(exe_path)"
  [ -e "$path" ] || { error_message="exe missing: $path"; return 1; }
  write_log "starting app $1 path=$path"
  (cd "$app_dir" && exec "$path" >/dev/null 2>&1 </dev/null) &
  started=$!
  if wait_app "$wait_alive"; then write_log "app start alive pid=$started"; return 0; fi
  write_log "primary app start did not stay alive"
  write_log "trying explorer fallback start"
  error_message="explorer is not available on this system"
  write_log "explorer fallback failed: $error_message"
  return 1
}
ensure_app_running() {
  if app_running; then write_log "app already running after $1"; return 0; fi
  start_app "$1"
}
prepare_marker_check() {
  marker="$app_dir/karisto_update_version.txt"
  marker_copy="$app_dir/karisto_update_version.before_update.txt"
  rm -f "$marker_copy" 2>/dev/null
  if [ -e "$marker" ]; then
    cp "$marker" "$marker_copy" || { error_message="cannot copy version marker"; return 1; }
    rm -f "$marker" || { error_message="cannot remove version marker"; return 1; }
  fi
  return 0
}
check_marker() {
  [ -n "$target_version" ] || { error_message="target version is missing"; return 1; }
  marker="$app_dir/karisto_update_version.txt"
  [ -e "$marker" ] || { error_message="installer did not write version marker in target dir: $app_dir"; return 1; }
  found="$(head -n 1 "$marker" | tr -d '\r' | sed 's/^[[:space:]]*//;s/[[:space:]]*$//')"
  if [ "$found" != "$target_version" ]; then
    error_message="installed version marker mismatch expected=$target_version actual=$found"; return 1
  fi
  return 0
}
restore_marker() {
  marker="$app_dir/karisto_update_version.txt"
  copy="$app_dir/karisto_update_version.before_update.txt"
  if [ -e "$copy" ]; then
    cp "$copy" "$marker" && rm -f "$copy" || return 1
    write_log "restored previous version marker after failed setup"
  elif [ -e "$marker" ]; then
    rm -f "$marker" 2>/dev/null
  fi
  return 0
}
release_app_files() {
  n=$(attempts_for "$wait_parent"); i=0
  while [ "$i" -lt "$n" ] && kill -0 "$1" 2>/dev/null; do sleep "$poll"; i=$((i + 1)); done
  for stale in $(app_pids); do
    write_log "stopping stale app pid=$stale"
    kill -9 "$stale" 2>/dev/null || write_log "stop stale app skipped: cannot stop pid $stale"
    n=$(attempts_for "$wait_stop"); i=0
    while [ "$i" -lt "$n" ] && kill -0 "$stale" 2>/dev/null; do sleep "$poll"; i=$((i + 1)); done
  done
}
remove_script() { [ -n "$script_path" ] && rm -f "$script_path" 2>/dev/null; return 0; }

fail() {
  write_log "ERROR: $error_message"
  set_state "error: $error_message"
  if [ -n "$marker_copy" ]; then
    restore_marker || write_log "version marker restore failed: cannot restore $app_dir/karisto_update_version.txt"
  fi
  cp "$log_path" "$KR_APP_DIR/karisto_update.log" 2>/dev/null
  app_dir="$KR_APP_DIR"; exe_name="$KR_EXE_NAME"
  if ensure_app_running "old-after-error"; then
    write_log "old app relaunch requested after error"
  else
    write_log "relaunch failed: $error_message"
  fi
  remove_script
  exit 1
}

app_pid="$KR_APP_PID"
setup_path="$KR_SETUP_PATH"
setup_sha256="$(printf '%s' "$KR_SETUP_SHA256" | tr -d '[:space:]' | tr 'A-F' 'a-f')"
case "$app_pid" in ''|*[!0-9]*) error_message="app pid is not a number: $app_pid"; write_log "start pid=$app_pid setup=$setup_path dir=$app_dir exe=$exe_name target=$target_version"; fail ;; esac
write_log "start pid=$app_pid setup=$setup_path dir=$app_dir exe=$exe_name target=$target_version"
[ -n "$setup_path" ] && [ -e "$setup_path" ] || { error_message="setup missing: $setup_path"; fail; }
[ -n "$target_version" ] || { error_message="target version is missing"; fail; }
case "$setup_sha256" in *[!0-9a-f]*|'') error_message="setup checksum is missing"; fail ;; esac
[ "${#setup_sha256}" -eq 64 ] || { error_message="setup checksum is missing"; fail; }
app_dir="$(cd "$app_dir" 2>/dev/null && pwd -P)" || { error_message="current app exe missing: $KR_APP_DIR/$exe_name"; fail; }
setup_path="$(cd "$(dirname "$setup_path")" && pwd -P)/$(basename "$setup_path")"
[ -e "$(exe_path)" ] || { error_message="current app exe missing: $(exe_path)"; fail; }
set_state "ready for parent exit" required || fail
release_app_files "$app_pid"
sleep "$settle"
prepare_marker_check || fail
actual_sha256="$(file_sha256 "$setup_path")"
if [ "$actual_sha256" != "$setup_sha256" ]; then
  error_message="setup checksum mismatch expected=$setup_sha256 actual=$actual_sha256"; fail
fi
write_log "running setup $setup_path /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /DIR=\"$app_dir\" /LOG=\"$setup_log_path\""
chmod u+x "$setup_path" 2>/dev/null
(cd "$app_dir" && "$setup_path" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS "/DIR=$app_dir" "/LOG=$setup_log_path")
exit_code=$?
write_log "setup exit=$exit_code"
[ "$exit_code" -eq 0 ] || { error_message="setup failed exit $exit_code"; fail; }
check_marker || fail
rm -f "$marker_copy" 2>/dev/null
set_state "setup completed and version verified"
ensure_app_running "updated" || fail
write_log "app restart requested ok"
set_state "restart requested"
cp "$log_path" "$app_dir/karisto_update.log" 2>/dev/null
remove_script
exit 0
)SH";
    return text;
}

}  // namespace nurv
