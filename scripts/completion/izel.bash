# bash completion for izel (installed as share/bash-completion/completions/izel)
_izel() {
    local cur prev words cword
    _init_completion || return
    local commands="enhance status backups library enhance-wav tag config help gui"
    if [ "$cword" -eq 1 ]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi
    case "${words[1]}" in
    enhance) COMPREPLY=($(compgen -W "selected library cd --yes" -- "$cur")) ;;
    backups) COMPREPLY=($(compgen -W "count restore delete --yes" -- "$cur")) ;;
    config) [ "$cword" -eq 2 ] && COMPREPLY=($(compgen -W "get set list" -- "$cur")) ;;
    help) [ "$cword" -eq 2 ] && COMPREPLY=($(compgen -W "$commands" -- "$cur")) ;;
    tag)
        if [ "$cword" -eq 2 ]; then
            COMPREPLY=($(compgen -W "check insert" -- "$cur"))
        else
            _filedir '@(m4a|mp3|M4A|MP3)'
        fi
        ;;
    enhance-wav) _filedir '@(wav|WAV)' ;;
    library)
        if [ "$cword" -eq 2 ]; then
            COMPREPLY=($(compgen -W "init import list playlists playlist select selection remove convert cd device window" -- "$cur"))
        else
            _filedir
        fi
        ;;
    esac
}
complete -F _izel izel
