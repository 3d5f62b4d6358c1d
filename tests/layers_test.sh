#!/usr/bin/env bash
# The source tree's layers hold: every include of a project header points at the file's own folder
# layer or one below it. Usage: layers_test.sh SOURCE_DIR
set -uo pipefail
cd "$1/src" || exit 2
# A module (modules/<name>/) is reached from outside its folder through its one header alone; the
# loader is modules/Module.h. Those the core calls:
core_modules="modules/Module.h modules/xlsx/XlsxWriter.h modules/sheets/Sheets.h modules/crypto/Crypto.h"
# The folders each layer may include from (besides its own and the generated QuilletConfig.h).
declare -A allowed=(
    [core]="core/ $core_modules"
    [online]="core/ online/ $core_modules"
    [gui/widgets]="core/ gui/widgets/ $core_modules modules/browser/EngineView.h"
    [gui/pages]="core/ gui/widgets/ gui/pages/ $core_modules modules/browser/EngineView.h modules/chart/ChartPane.h"
    [gui/shell]="core/ online/ gui/widgets/ gui/pages/ gui/shell/ $core_modules modules/browser/EngineView.h modules/chart/ChartPane.h modules/help/HelpView.h"
    [app]="core/ online/ gui/widgets/ gui/pages/ gui/shell/ app/ $core_modules modules/browser/EngineView.h modules/chart/ChartPane.h modules/help/HelpView.h"
    [modules]="core/ modules/Module.h"
    [modules/browser]="modules/browser/"
    [modules/chart]="core/ modules/chart/"
    [modules/help]="modules/help/"
    [modules/xlsx]="core/ modules/Module.h modules/xlsx/"
    [modules/sheets]="core/ modules/Module.h modules/sheets/"
    [modules/crypto]="core/ modules/Module.h modules/crypto/"
)
bad=0
checked=0
while IFS= read -r file; do
    layer=""
    for l in "${!allowed[@]}"; do
        case "$file" in "$l"/*) [ ${#l} -gt ${#layer} ] && layer=$l ;; esac
    done
    if [ -z "$layer" ]; then
        echo "layers: $file is in no layer"; bad=1; continue
    fi
    while IFS= read -r inc; do
        checked=$((checked + 1))
        [ "$inc" = "QuilletConfig.h" ] && continue
        ok=0
        for prefix in ${allowed[$layer]}; do
            case "$inc" in "$prefix"*) ok=1 ;; esac
        done
        if [ $ok -eq 0 ]; then
            echo "layers: $file ($layer) includes $inc"; bad=1
        fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file" | grep -v '\.moc$')
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)
echo "layers: $checked includes checked"
exit $bad
