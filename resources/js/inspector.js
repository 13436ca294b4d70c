// Reports console output, uncaught errors, fetch/XMLHttpRequest traffic, one timing sample per
// document and, while picking is on, the clicked element to the "qvInspector" message handler.
// It runs in the page's own world (it has to wrap the page's functions), so everything it sends
// is page content as far as the application is concerned.
(function () {
    if (window.__qvInstalled === true) {
        return;
    }
    window.__qvInstalled = true;

    // Messages leave written out, so the application copies one string instead of converting
    // objects on its main thread. Taken now, before the page can replace it.
    var encode = JSON.stringify;

    function send(obj) {
        try {
            window.webkit.messageHandlers.qvInspector.postMessage(encode(obj));
        } catch (e) {
            // No handler in this context: the page must not notice.
        }
    }

    // A page may log or fetch in a loop. Its console lines and requests leave in batches that
    // stay within what the application reads of one message; at most kInFlight of them wait
    // for the application at once, and while they wait at most kPendingRecords records (and
    // kPendingChars characters of them) are held here. Older ones past that go, counted, so the
    // application can say how many it never received.
    var kBatchRecords = 64;
    var kBatchChars = 32 * 1024;
    var kInFlight = 2;
    var kPendingRecords = 7000;
    var kPendingChars = 8 * 1024 * 1024;
    var kTextChars = 64 * 1024;
    var kUrlChars = 8 * 1024;
    var pending = [];
    var pendingChars = 0;
    var inFlight = 0;
    var flushScheduled = false;
    var dropped = { count: 0, errors: 0, warnings: 0 };

    function cut(text, limit) {
        return text.length > limit ? text.slice(0, limit) : text;
    }

    function charsOf(record) {
        return (record.text ? record.text.length : 0) + (record.url ? record.url.length : 0) + 64;
    }

    function dropOldest(n) {
        var gone = pending.splice(0, n);
        for (var i = 0; i < gone.length; i++) {
            pendingChars -= gone[i].chars;
            dropped.count++;
            if (gone[i].record.level === 'error') {
                dropped.errors++;
            } else if (gone[i].record.level === 'warn') {
                dropped.warnings++;
            }
        }
    }

    function settled() {
        inFlight--;
        flush();
    }

    function flush() {
        flushScheduled = false;
        while (inFlight < kInFlight && (pending.length > 0 || dropped.count > 0)) {
            var records = [];
            var chars = 0;
            while (pending.length > 0 && records.length < kBatchRecords &&
                   (records.length === 0 || chars + pending[0].chars <= kBatchChars)) {
                var next = pending.shift();
                chars += next.chars;
                pendingChars -= next.chars;
                records.push(next.record);
            }
            var message = {
                type: 'batch', records: records, dropped: dropped.count,
                droppedErrors: dropped.errors, droppedWarnings: dropped.warnings
            };
            dropped = { count: 0, errors: 0, warnings: 0 };
            var answer;
            try {
                answer = window.webkit.messageHandlers.qvInspector.postMessage(encode(message));
            } catch (e) {
                // No handler in this context: the page must not notice.
                pending = [];
                pendingChars = 0;
                return;
            }
            if (answer && typeof answer.then === 'function') {
                inFlight++;
                answer.then(settled, settled);
            } else if (pending.length > 0) {
                // Without an answer to wait for, the rest leaves after the page's current task.
                if (!flushScheduled) {
                    flushScheduled = true;
                    setTimeout(flush, 0);
                }
                return;
            }
        }
    }

    function record(obj) {
        var entry = { record: obj, chars: charsOf(obj) };
        if (pending.length >= kPendingRecords || pendingChars + entry.chars > kPendingChars) {
            // Half at once, so that a page logging in a loop costs no more per line.
            dropOldest(Math.max(1, pending.length >> 1));
        }
        pending.push(entry);
        pendingChars += entry.chars;
        if (inFlight < kInFlight && !flushScheduled) {
            flush();
        }
    }

    function stringify(args) {
        var parts = [];
        for (var i = 0; i < args.length; i++) {
            var arg = args[i];
            if (typeof arg === 'object') {
                try {
                    parts.push(JSON.stringify(arg));
                } catch (e) {
                    parts.push(String(arg));
                }
            } else {
                parts.push(String(arg));
            }
        }
        return parts.join(' ');
    }

    ['log', 'info', 'warn', 'error'].forEach(function (level) {
        var original = console[level];
        console[level] = function () {
            record({ type: 'console', level: level, text: cut(stringify(arguments), kTextChars) });
            if (original) {
                return original.apply(console, arguments);
            }
        };
    });

    window.addEventListener('error', function (event) {
        record({
            type: 'console',
            level: 'error',
            text: cut((event.message || 'error') + ' @ ' + (event.filename || '') + ':' +
                (event.lineno || ''), kTextChars)
        });
    });

    function contentLength(read) {
        try {
            return parseInt(read('content-length')) || null;
        } catch (e) {
            return null;
        }
    }

    var originalFetch = window.fetch;
    window.fetch = function (input, init) {
        var url = '';
        if (typeof input === 'string') {
            url = input;
        } else if (input && input.url) {
            url = input.url;
        }
        var method = 'GET';
        if (init && init.method) {
            method = init.method;
        } else if (input && typeof input === 'object' && input.method) {
            method = input.method;
        }
        var start = Date.now();
        return originalFetch.apply(this, arguments).then(function (response) {
            var size = contentLength(function (name) { return response.headers.get(name); });
            record({
                type: 'network', method: cut(String(method), 32), url: cut(url, kUrlChars),
                status: response.status, duration: Date.now() - start, size: size
            });
            return response;
        }, function (error) {
            record({
                type: 'network', method: cut(String(method), 32), url: cut(url, kUrlChars),
                status: 0, duration: Date.now() - start
            });
            throw error;
        });
    };

    var xhrPrototype = XMLHttpRequest.prototype;
    var originalOpen = xhrPrototype.open;
    var originalSend = xhrPrototype.send;
    xhrPrototype.open = function (method, url) {
        this.__qv = { method: method, url: url, start: 0 };
        return originalOpen.apply(this, arguments);
    };
    xhrPrototype.send = function () {
        var xhr = this;
        if (xhr.__qv) {
            xhr.__qv.start = Date.now();
            xhr.addEventListener('loadend', function () {
                var size = contentLength(function (name) { return xhr.getResponseHeader(name); });
                record({
                    type: 'network', method: cut(String(xhr.__qv.method), 32),
                    url: cut(String(xhr.__qv.url), kUrlChars), status: xhr.status,
                    duration: Date.now() - xhr.__qv.start, size: size
                });
            });
        }
        return originalSend.apply(this, arguments);
    };

    function reportPerf() {
        try {
            var loadTime;
            var domReady;
            var transferKB = null;
            var nav = performance.getEntriesByType('navigation')[0];
            if (nav) {
                loadTime = Math.round(nav.loadEventEnd - nav.startTime);
                domReady = Math.round(nav.domContentLoadedEventEnd - nav.startTime);
                transferKB = nav.transferSize ? Math.round(nav.transferSize / 1024) : null;
            } else if (performance.timing) {
                var timing = performance.timing;
                loadTime = timing.loadEventEnd - timing.navigationStart;
                domReady = timing.domContentLoadedEventEnd - timing.navigationStart;
            }
            send({ type: 'performance', loadTime: loadTime, domReady: domReady, transferKB: transferKB });
        } catch (e) {
            // A page without timing data simply reports no sample.
        }
    }
    if (document.readyState === 'complete') {
        setTimeout(reportPerf, 0);
    } else {
        window.addEventListener('load', function () { setTimeout(reportPerf, 0); });
    }

    var overlay = null;

    function ensureOverlay() {
        if (!overlay) {
            overlay = document.createElement('div');
            overlay.style.cssText = 'position:fixed;pointer-events:none;border:2px solid #33b8c7;' +
                'background:rgba(51,184,199,0.15);z-index:2147483647;transition:all 0.05s;display:none;';
            document.documentElement.appendChild(overlay);
        }
        return overlay;
    }

    function classNames(el) {
        return typeof el.className === 'string' ? el.className : '';
    }

    function selectorFor(el) {
        if (el.id) {
            return '#' + el.id;
        }
        var segments = [];
        var node = el;
        while (node && node.nodeType === 1 && node.tagName !== 'HTML') {
            var segment = node.tagName.toLowerCase();
            var names = classNames(node).trim().split(/\s+/).filter(function (n) { return n; });
            if (names.length > 0) {
                segment += '.' + names.slice(0, 2).join('.');
            }
            segments.unshift(segment);
            node = node.parentElement;
        }
        return segments.join(' > ');
    }

    function xpathFor(el) {
        if (el.id) {
            return '//*[@id="' + el.id + '"]';
        }
        var parts = [];
        var node = el;
        while (node && node.nodeType === 1) {
            var index = 1;
            for (var sib = node.previousElementSibling; sib; sib = sib.previousElementSibling) {
                if (sib.tagName === node.tagName) {
                    index++;
                }
            }
            parts.unshift(node.tagName.toLowerCase() + '[' + index + ']');
            node = node.parentElement;
        }
        return '/' + parts.join('/');
    }

    function styleSummary(style) {
        return 'display:' + style.display + '; position:' + style.position + '; color:' + style.color +
            '; background:' + style.backgroundColor + '; font:' + style.fontSize + ' ' +
            style.fontFamily + '; margin:' + style.margin + '; padding:' + style.padding + ';';
    }

    function onMove(event) {
        var box = ensureOverlay();
        var rect = event.target.getBoundingClientRect();
        box.style.display = 'block';
        box.style.left = rect.left + 'px';
        box.style.top = rect.top + 'px';
        box.style.width = rect.width + 'px';
        box.style.height = rect.height + 'px';
    }

    function onClick(event) {
        event.preventDefault();
        event.stopPropagation();
        var el = event.target;
        var style = window.getComputedStyle(el);
        send({
            type: 'element',
            tag: el.tagName.toLowerCase(),
            id: el.id || '',
            classes: classNames(el),
            selector: selectorFor(el),
            xpath: xpathFor(el),
            styles: styleSummary(style)
        });
    }

    window.__qvSetInspect = function (on) {
        if (on) {
            document.addEventListener('mousemove', onMove, true);
            document.addEventListener('click', onClick, true);
        } else {
            document.removeEventListener('mousemove', onMove, true);
            document.removeEventListener('click', onClick, true);
            ensureOverlay().style.display = 'none';
        }
    };
})();
