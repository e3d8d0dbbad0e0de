#!/usr/bin/env bash
# Runs tenlevel-cli where the library found under libcurl's name lacks libcurl's functions: each
# request path (WebRequest: ten; ComWebRequest with a session: quote) must fail with the loader's
# reason on stderr and exit status 1, as any failed request does, and nothing may crash.
#   without_libcurl_test.sh TENLEVEL_CLI LIBRARY_DIR
set -uo pipefail
cli=$1
library_dir=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
failed=0
# Nothing is sent: the requests fail before a connection. The addresses are loopback all the same.
export LD_LIBRARY_PATH=$library_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
export XDG_CONFIG_HOME=$home TENLEVEL_SERVICE_URL=http://127.0.0.1:9/ TENLEVEL_QUOTE_HOST=127.0.0.1:9

for command in "ten 600123" "quote 600123"; do
  # shellcheck disable=SC2086 # the command's words
  "$cli" $command >"$home/out" 2>"$home/err"
  status=$?
  if [[ $status -ne 1 ]] || ! grep -q "libcurl could not be loaded: .*curl_global_init" "$home/err"; then
    echo "FAIL: tenlevel-cli $command: exit status $status, stderr:" >&2
    cat "$home/err" >&2
    failed=1
  fi
done
exit $failed
