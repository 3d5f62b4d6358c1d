#!/usr/bin/env bash
# The source tree's layers hold: every include of a project header points at the file's own folder
# layer or one below it. Usage: layers_test.sh SOURCE_DIR
set -uo pipefail
cd "$1/src" || exit 2
# The modules live in the layer that reaches them, a folder each (core/modules/<name>/,
# gui/modules/<name>/); from outside its folder a module is reached through its one header alone.
interfaces="core/modules/Module.h core/modules/xlsx/XlsxWriter.h core/modules/sheets/Sheets.h
core/modules/crypto/Crypto.h gui/modules/browser/EngineView.h gui/modules/chart/ChartPane.h
gui/modules/help/HelpView.h"
# The folders each layer may include from (besides its own and the generated QuilletConfig.h).
declare -A allowed=(
    [core]="core/"
    [online]="core/ online/"
    [gui/widgets]="core/ gui/widgets/ gui/modules/browser/EngineView.h"
    [gui/pages]="core/ gui/widgets/ gui/pages/ gui/modules/browser/EngineView.h gui/modules/chart/ChartPane.h"
    [gui/shell]="core/ online/ gui/widgets/ gui/pages/ gui/shell/ gui/modules/browser/EngineView.h gui/modules/chart/ChartPane.h gui/modules/help/HelpView.h"
    [gui/modules/browser]="gui/modules/browser/"
    [gui/modules/chart]="core/ gui/modules/chart/"
    [gui/modules/help]="gui/modules/help/"
    [app]="core/ online/ gui/widgets/ gui/pages/ gui/shell/ app/ gui/modules/browser/EngineView.h gui/modules/chart/ChartPane.h gui/modules/help/HelpView.h"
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
        # Inside a module's folder only its own files, or its one header, are reached.
        case "$inc" in
        core/modules/*/* | gui/modules/*/*)
            home=${inc%/*}/
            case "$file" in "$home"*) ;; *)
                case " $(echo $interfaces) " in *" $inc "*) ;; *) ok=0 ;; esac ;;
            esac ;;
        esac
        if [ $ok -eq 0 ]; then
            echo "layers: $file ($layer) includes $inc"; bad=1
        fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file" | grep -v '\.moc$')
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)
echo "layers: $checked includes checked"
exit $bad
