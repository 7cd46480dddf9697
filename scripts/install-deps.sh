#!/usr/bin/env bash
# Debian packages the build needs beyond g++, cmake and GoogleTest.
set -euo pipefail
# chromium and graphviz: the audit page is drawn with dot and tested in headless Chromium.
# libssl-dev: libcrypto's SHA-256 for the workbench's manifest.
# libpugixml-dev and libyaml-cpp-dev: problem.xml and problem.yaml of setters' packages.
# python3: setters' Python solutions.
# bubblewrap: the sandbox every program of a setter runs in.
packages=(bubblewrap librapidcheck-dev libcli11-dev libbenchmark-dev clang libclang-rt-14-dev nlohmann-json3-dev libssl-dev libpugixml-dev libyaml-cpp-dev python3 graphviz chromium)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "install-deps: need root to install: ${missing[*]}" >&2
    exit 1
  fi
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi
